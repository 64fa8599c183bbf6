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



# The elements of the looped example in model order, as the result store keeps them.
LOOPED_NODES = ["J1", "J2", "J3", "J4", "J5", "J6", "J7", "R1", "T1"]
LOOPED_LINKS = ["P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "PU1", "V1"]


@pytest.fixture
def results(looped, probe):
    """Stores hand-made results in the looped example, as a solver would:
    results(times, node_level={"T1": [...]}, link_flow={"PU1": [...]}) gives each named element
    its series of that quantity; everything not given is 0."""
    import numpy as np

    def store(times, **series):
        columns = {}
        for quantity, by_element in series.items():
            elements = LOOPED_NODES if quantity.startswith("node_") else LOOPED_LINKS
            block = np.zeros((len(times), len(elements)), dtype=np.float32)
            for element, values in by_element.items():
                block[:, elements.index(element)] = values
            columns[quantity] = block
        probe.set_results(times, nodes=len(LOOPED_NODES), links=len(LOOPED_LINKS), **columns)

    return store


@pytest.fixture
def stored(looped, probe):
    """The looped example with hand-made results at five stored steps, hourly with one step
    inserted at 2:30: every quantity of every element, distinct values drawn once. Returns
    {"times": [...], "nodes": [...], "links": [...], "node_pressure": array (steps, nodes), ...}."""
    import numpy as np

    rng = np.random.default_rng(2024)
    times = [0, 3600, 7200, 9000, 10800]
    values = {"node_" + q: rng.uniform(-10.0, 60.0, (len(times), len(LOOPED_NODES))).astype(np.float32)
              for q in probe.NODE_QUANTITIES}
    values.update({"link_" + q: rng.uniform(-40.0, 40.0, (len(times), len(LOOPED_LINKS))).astype(np.float32)
                   for q in probe.LINK_QUANTITIES})
    probe.set_results(times, nodes=len(LOOPED_NODES), links=len(LOOPED_LINKS), **values)
    return dict(values, times=times, nodes=LOOPED_NODES, links=LOOPED_LINKS)
