"""The checks of a hostile call catch the faults they are there for, shown on stand-in routines."""
import types

import numpy as np
import pytest

import call_cases as cc


class Routine:
    """A routine stand-in: a docstring and a body."""

    def __init__(self, doc, body):
        self.__doc__, self.body = doc, body

    def __call__(self, *args, **kwargs):
        return self.body(*args, **kwargs)


DOC = """vect,n,sout = fake(nbval,tval,[flag])

Wrapper for ``fake``.

Parameters
----------
nbval : input int
tval : input rank-1 array('f') with bounds (nbval)

Other Parameters
----------------
flag : input float

Returns
-------
vect : rank-2 array('d') with bounds (nbval,2)
n : int
sout : string(len=4)
"""
MODULE = types.SimpleNamespace(__fake_error=type("error", (Exception,), {}))
GOOD = lambda nbval, tval, flag=None: (np.zeros((nbval, 2), order="F"), 1, b"ab")  # noqa: E731


def test_signature_of_a_docstring():
    sig = cc.signature(Routine(DOC, GOOD))
    assert [p.name for p in sig.required] == ["nbval", "tval"] and [p.name for p in sig.optional] == ["flag"]
    assert sig.results == (cc.Param("vect", "array", dtype="d", bounds=("nbval", 2)), cc.Param("n", "int"),
                           cc.Param("sout", "string", length=4))
    assert cc.hidden_bounds(sig) == {"nbval": 316}


def write_into(nbval, tval, flag=None):
    tval[0] = 99.0
    return GOOD(nbval, tval)


def fail_with(error):
    def body(*args, **kwargs):
        raise error
    return body


@pytest.mark.parametrize("body,fault", [
    (lambda nbval, tval: (np.zeros((nbval, 2)), 1, b"ab"), "row-major result"),
    (lambda nbval, tval: (np.zeros((nbval + 1, 2), order="F"), 1, b"ab"), "wrong size"),
    (lambda nbval, tval: (np.zeros((nbval, 2), "f", order="F"), 1, b"ab"), "wrong element type"),
    (lambda nbval, tval: (np.zeros((nbval, 2), order="F"), 1.0, b"ab"), "float for an int"),
    (lambda nbval, tval: (np.zeros((nbval, 2), order="F"), 1, "ab"), "str for bytes"),
    (lambda nbval, tval: (np.zeros((nbval, 2), order="F"), 1, b"abcde"), "text too long"),
    (lambda nbval, tval: (np.zeros((nbval, 2), order="F"), 1, b"ab "), "trailing blank kept"),
    (lambda nbval, tval: (np.zeros((nbval, 2), order="F"), 1), "too few results"),
    (write_into, "input array written"),
    (fail_with(SystemError("bad call")), "SystemError"),
    (fail_with(RuntimeError("other")), "undocumented exception"),
])
def test_faults_are_caught(body, fault):
    sig = cc.signature(Routine(DOC, body))
    with pytest.raises(AssertionError, match="fake"):
        cc.check_call(MODULE, sig, Routine(DOC, body), [3, np.ones(3, "f")], {}, label="fake call")


def test_a_sound_call_and_a_documented_failure_pass():
    sig = cc.signature(Routine(DOC, GOOD))
    result = cc.check_call(MODULE, sig, Routine(DOC, GOOD), [3, np.ones(3, "f")], {})
    assert result[0].shape == (3, 2)
    error = cc.check_call(MODULE, sig, Routine(DOC, fail_with(ValueError("no"))), [3, [1.0]], {})
    assert isinstance(error, ValueError)


def test_an_engine_call_before_a_failure_is_caught(probe):
    sim = pytest.importorskip("_pyqulsim2025")

    def call_then_fail(nbval, tval):
        sim.nbobjects(2)
        raise TypeError("late")

    sig = cc.signature(Routine(DOC, call_then_fail))
    with pytest.raises(AssertionError, match="after engine calls"):
        cc.check_call(MODULE, sig, Routine(DOC, call_then_fail), [3, [1.0]], {}, probe)
