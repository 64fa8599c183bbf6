"""Shared fixtures: the binding module under test, the engine probe, and a known build date code;
the C++ test builds report their progress on the terminal."""
import importlib

import pytest

import cxx_cases
from variant_modules import DEFAULT_MODULE, LEVELS


def pytest_addoption(parser):
    parser.addoption("--pyqul-module", default=DEFAULT_MODULE, choices=sorted(LEVELS),
                     help="the binding module that the frame tests run on (one per process: modules of one "
                          "engine library name and different levels cannot share a process)")


def pytest_configure(config):
    cxx_cases.show_progress_on(config)


@pytest.fixture(scope="session")
def module_name(request):
    """Name of the binding module under test."""
    return request.config.getoption("--pyqul-module")


@pytest.fixture(scope="session")
def level(module_name):
    """Feature level of the binding module under test."""
    return LEVELS[module_name]


@pytest.fixture(scope="session")
def sim(module_name):
    """The binding module under test."""
    return importlib.import_module(module_name)


@pytest.fixture
def probe(module_name):
    """The engine probe on the engine of the module under test, recording from a clean state;
    skipped without our stand-in engine."""
    probe = pytest.importorskip("pyqul.probe")
    probe.use(module_name)
    try:
        probe.reset()
    except OSError as exc:  # built against a real engine library: there is no probe
        pytest.skip(f"no stand-in engine: {exc}")
    yield probe
    probe.reset()
    probe.stop()


@pytest.fixture
def code(sim):
    """Sets the build date code for a test and restores it afterwards."""
    saved = int(sim.pyqulsim.vers_quldll)

    def set_code(value):
        sim.pyqulsim.vers_quldll = value

    yield set_code
    sim.pyqulsim.vers_quldll = saved
