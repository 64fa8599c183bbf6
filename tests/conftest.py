"""Shared fixtures: the binding module, the engine probe, and a known build date code."""
import pytest


@pytest.fixture
def probe():
    """The engine probe, recording from a clean state; skipped without our stand-in engine."""
    probe = pytest.importorskip("pyqul.probe")
    try:
        probe.reset()
    except OSError as exc:  # built against a real engine library: there is no probe
        pytest.skip(f"no stand-in engine: {exc}")
    yield probe
    probe.reset()
    probe.stop()


@pytest.fixture
def code():
    """Sets the build date code for a test and restores it afterwards."""
    sim = pytest.importorskip("_pyqulsim2025")
    saved = int(sim.pyqulsim.vers_quldll)

    def set_code(value):
        sim.pyqulsim.vers_quldll = value

    yield set_code
    sim.pyqulsim.vers_quldll = saved

