"""Fixtures of the binding tests that run our engine on the example network."""
from pathlib import Path

import pytest

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


@pytest.fixture
def net(tmp_path):
    """Our engine open in a fresh working folder with examples/looped.inp loaded; closed afterwards."""
    sim = pytest.importorskip("_pyqulsim2025")
    assert sim.inivtofld(str(tmp_path)) > 0
    try:
        assert sim.cmd(f'LOAD "{EXAMPLES / "looped.inp"}"') == 0
        yield tmp_path
    finally:
        sim.closevto()


@pytest.fixture
def looped(code):
    """The looped example with its measured series, codes, zone and selection (looped_measures.cmd)
    loaded in our engine, whose working folder is examples/; closed afterwards."""
    sim = pytest.importorskip("_pyqulsim2025")
    assert sim.inivtofld(str(EXAMPLES)) > 0
    try:
        assert sim.cmdfile("looped_measures.cmd", "looped.inp") == 0
        yield sim
    finally:
        sim.closevto()
