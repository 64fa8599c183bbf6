"""Singular head losses and the fluid density table, behind their version gates."""
import tracemalloc

import numpy as np
import pytest

import _pyqulsim2025 as sim

MODULE_ERROR = sim.__pyqulsim2025_error
CALLS = [
    (lambda: sim.setdensity([10.0, 20.0], [1.0, 0.99]), "cSetDensity", 20150527),
    (lambda: sim.addshlentry("bend", [0.5, 1.5], "a bend"), "cSHLTableEntry", 20150610),
    (lambda: sim.addsingleshl("P1", "bend", 2), "cAddSHL", 20150527),
    (lambda: sim.updatesingleshl("P1", "bend", 3), "cModSHL", 20150527),
    (lambda: sim.removeshl("P1", "bend"), "cClearSHL", 20150527),
]
CLOSED_RESULTS = {"cSetDensity": 1, "cSHLTableEntry": 0, "cAddSHL": None, "cModSHL": None, "cClearSHL": None}


@pytest.mark.parametrize("call, engine_call, gate", CALLS)
def test_gate_closed_below_its_date(probe, code, call, engine_call, gate):
    for closed in (0, gate - 1, -gate):
        code(closed)
        assert call() == CLOSED_RESULTS[engine_call]
    assert probe.calls() == []
    code(gate)
    call()
    assert [name for name, _ in probe.calls()] == [engine_call]


def test_engine_receives_the_head_loss_arguments(probe, code):
    code(20150610)
    probe.answer("cSHLTableEntry", istat=-4)
    probe.answer("cSetDensity", ret=9)
    with np.errstate(over="ignore"):
        assert sim.addshlentry(b"bend", np.array([0.25, 1e40]), "") == -4
    assert sim.setdensity(np.array([4.0, 20.0], dtype=np.float32), (1.0, 0.998)) == 9
    sim.addsingleshl("P1", "bend", 2.7)
    sim.updatesingleshl(b"P1", None, -1)
    sim.removeshl("", "bend")
    assert probe.calls() == [
        ("cSHLTableEntry", {"shlid": b"bend", "shl": (0.25, float("inf")), "comment": b"", "istat": 0}),
        ("cSetDensity", {"nbval": 2, "tval": (4.0, 20.0), "dval": (1.0, float(np.float32(0.998)))}),
        ("cAddSHL", {"sid": b"P1", "shlid": b"bend", "shl": 2}),
        ("cModSHL", {"sid": b"P1", "shlid": b"", "shl": -1}),
        ("cClearSHL", {"sid": b"", "shlid": b"bend"}),
    ]


DENSITY = "_pyqulsim2025._pyqulsim2025.setdensity: failed to create array from the "
SHL = "_pyqulsim2025._pyqulsim2025.addshlentry: failed to create array from the 2nd argument `shl`"


@pytest.mark.parametrize("call, error, message", [
    (lambda: sim.setdensity([10.0, 20.0], [1.0]), ValueError,
     "unexpected array size: new_size=2, got array with arr_size=1\n"),
    (lambda: sim.setdensity([], []), ValueError, "unexpected array size: new_size=1, got array with arr_size=0\n"),
    (lambda: sim.setdensity([10.0, 20.0], [1.0, 2.0, 3.0, 4.0, 5.0]), ValueError,
     DENSITY + "2nd argument `dval` -- 0-th dimension must be fixed to 2 but got 5"),
    (lambda: sim.setdensity([10.0, 20.0, 30.0], [1.0, 2.0], nbval=2), MODULE_ERROR,
     "(shape(tval, 0) == nbval) failed for 1st keyword nbval: setdensity:nbval=2"),
    (lambda: sim.setdensity([10.0], [1.0], nbval="x"), ValueError,
     "_pyqulsim2025.setdensity() 1st keyword (nbval) can't be converted to int"),
    (lambda: sim.setdensity([10.0, 20.0], [[1.0, 2.0], [3.0, 4.0]]), ValueError,
     "too many axes: 2 (effrank=2), expected rank=1\n"),
    (lambda: sim.setdensity("abc", [1.0]), ValueError, "could not convert string to float: 'abc'"),
    (lambda: sim.addshlentry("a", [1.0, 2.0, 3.0], "c"), ValueError,
     SHL + " -- 0-th dimension must be fixed to 2 but got 3"),
    (lambda: sim.addshlentry("a", [1.0], "c"), ValueError,
     "unexpected array size: new_size=2, got array with arr_size=1\n"),
    (lambda: sim.addshlentry("a", 1.0, "c"), ValueError, "0-th dimension must be 2 but got 0 (not defined).\n"),
    (lambda: sim.addshlentry("a", [[1.0, 2.0, 3.0]], "c"), ValueError,
     SHL + " -- 0-th dimension must be fixed to 2 but got 3 (real index=1)\n"),
    (lambda: sim.addshlentry("\u00e9", [1.0, 2.0], "c"), UnicodeError,
     "string_from_pyobj failed in converting 1st argument`shlid' of _pyqulsim2025.addshlentry to C string"),
    (lambda: sim.addshlentry("a", "bad", "\u00e9"), UnicodeError,
     "string_from_pyobj failed in converting 3rd argument`comment' of _pyqulsim2025.addshlentry to C string"),
    (lambda: sim.addsingleshl("a", "b", "x"), ValueError,
     "_pyqulsim2025.addsingleshl() 3rd argument (shl) can't be converted to int"),
    (lambda: sim.updatesingleshl("a", "\u00e9", "x"), UnicodeError,
     "string_from_pyobj failed in converting 2nd argument`shlid' of _pyqulsim2025.updatesingleshl to C string"),
])
def test_argument_failures(probe, code, call, error, message):
    code(20150610)
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message
    assert probe.calls() == []


@pytest.mark.parametrize("dval, fits", [
    (np.array([[1.0], [2.0]]), True),   # axes of length 1 are dropped
    (np.array([[1.0, 2.0]]), True),
    (np.array([1.0, 2.0])[::-1], True),  # reversed: copied into order
    (np.array(5.0), False),
])
def test_array_shapes_fitted_to_their_bound(probe, code, dval, fits):
    code(20150527)
    if fits:
        sim.setdensity([1.0, 2.0], dval)
        [(_, args)] = probe.calls()
        assert args["dval"] == tuple(float(v) for v in np.ravel(dval, order="F"))
    else:
        with pytest.raises(ValueError):
            sim.setdensity([1.0, 2.0], dval)


def test_input_arrays_of_the_right_type_are_passed_without_a_copy(code):
    code(20150527)
    n = 1_000_000
    single = np.linspace(1.0, 2.0, n, dtype=np.float32)
    double = np.linspace(1.0, 2.0, n)
    for tval, copied in [(single, False), (double, True)]:
        tracemalloc.start()
        try:
            tracemalloc.reset_peak()
            sim.setdensity(tval, single)
            _, peak = tracemalloc.get_traced_memory()
        finally:
            tracemalloc.stop()
        assert (peak >= 4 * n) == copied


def test_our_engine_keeps_a_valid_density_table(code):
    sim.inivto()
    try:
        assert sim.setdensity([4.0, 20.0, 40.0], [1000.0, 998.2, 992.2]) == 0
        assert sim.setdensity([20.0, 4.0], [998.2, 1000.0]) != 0  # temperatures must increase
        assert sim.setdensity([4.0], [-1.0]) != 0
    finally:
        sim.closevto()


def test_our_engine_attaches_head_losses_to_known_entries(code):
    sim.inivto()
    try:
        assert sim.addshlentry("bend", [0.5, 1.5], "a bend") == 0
        assert sim.addshlentry("", [0.5, 1.5], "no name") != 0
    finally:
        sim.closevto()
