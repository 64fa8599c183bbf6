"""Fixtures of the stand-in engine tests: the engine library through ctypes, found as pyqul.probe finds it."""
import ctypes

import pytest

pyqul_probe = pytest.importorskip("pyqul.probe", reason="pyqul is not installed")

_P, _INT = ctypes.c_void_p, ctypes.c_int

# The calls these tests make, as engine.h and standin/probe/exports.hpp declare them.
SIGNATURES = {
    "VBOpenVortelo": (_INT, []),
    "VBOpenVorteloFld": (_INT, [_P, _INT]),
    "VersionVortelo": (_INT, []),
    "VBCloseVortelo": (_INT, []),
    "SetBatchMode": (_INT, [_P]),
    "cChangeWorkFolder": (_INT, [_P, _P, _INT]),
    "cSetDensity": (_INT, [_P, _P, _P]),
    "cSHLTableEntry": (_INT, [_P, _P, _P, _P, _INT, _INT]),
    "cAddSHL": (_INT, [_P, _P, _P, _INT, _INT]),
    "cModSHL": (_INT, [_P, _P, _P, _INT, _INT]),
    "cClearSHL": (_INT, [_P, _P, _INT, _INT]),
    "pyqul_probe_kinds": (_INT, [_P] * 14 + [_INT]),
    "pyqul_probe_kinds_short": (ctypes.c_short, [_P]),
    "pyqul_probe_kinds_float": (ctypes.c_float, [_P]),
    "pyqul_probe_kinds_void": (None, [_P]),
}


class Engine:
    """The engine calls under test, taking Python values; texts are bytes passed with their length."""

    def __init__(self, lib):
        self.lib = lib

    def cwfold(self, folder, length=None):
        """(status, folder flag) of cChangeWorkFolder; the flag starts at -1 to see the engine write it."""
        exists = ctypes.c_byte(-1)
        length = len(folder) if length is None else length
        status = self.lib.cChangeWorkFolder(folder, ctypes.byref(exists), length)
        return status, exists.value

    def set_density(self, tval, dval, nbval=None):
        nbval = ctypes.c_int(len(tval) if nbval is None else nbval)
        return self.lib.cSetDensity(ctypes.byref(nbval), floats(tval), floats(dval))

    def set_entry(self, shlid, shl, comment=b""):
        """Status of cSHLTableEntry, which must return what it writes to istat."""
        istat = ctypes.c_int(-1)
        status = self.lib.cSHLTableEntry(
            shlid, floats(shl), comment, ctypes.byref(istat), len(shlid), len(comment))
        assert status == istat.value
        return status

    def attachment(self, call, sid, shlid, shl=None):
        """Status of cAddSHL, cModSHL (with `shl`) or cClearSHL (without)."""
        if call == "cClearSHL":
            return self.lib.cClearSHL(sid, shlid, len(sid), len(shlid))
        return getattr(self.lib, call)(sid, shlid, ctypes.byref(ctypes.c_int(shl)), len(sid), len(shlid))

    @staticmethod
    def state():
        return pyqul_probe.engine_state()


def floats(values):
    """A C float array holding `values` (at least one element, so that the address is never null)."""
    return (ctypes.c_float * max(len(values), 1))(*values)


@pytest.fixture(scope="session")
def lib():
    """The engine library that pyqul.probe uses, with the signatures above."""
    try:
        library = pyqul_probe.library()
    except OSError as exc:
        pytest.skip(f"pyqul's stand-in engine library is not available: {exc}")
    for name, (restype, argtypes) in SIGNATURES.items():
        function = getattr(library, name)
        function.restype, function.argtypes = restype, argtypes
    return library


def _quiet(library):
    pyqul_probe.reset()
    pyqul_probe.stop()
    library.VBCloseVortelo()


@pytest.fixture
def engine(lib):
    """The engine closed (no tables, process folder) and the probe idle, before and after the test."""
    _quiet(lib)
    yield Engine(lib)
    _quiet(lib)


@pytest.fixture
def probe(lib):
    """pyqul.probe recording from a clean state; idle again afterwards."""
    _quiet(lib)
    pyqul_probe.reset()
    yield pyqul_probe
    _quiet(lib)
