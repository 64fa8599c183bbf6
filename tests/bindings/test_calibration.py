"""Calibration thresholds and indicators, and the results of the inverse problem."""
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def test_defcalind_passes_three_single_reals(probe):
    assert sim.defcalind(0.1, "2", [3.5, 9.0]) is None
    assert probe.calls() == [("cSetIndCal", {"seuilb": float(np.float32(0.1)), "seuiln": 2.0, "seuilr": 3.5})]


@pytest.mark.parametrize("args, kwargs, rank", [
    ((1, "P1"), {}, 0),
    ((1, "P1", None), {}, 0),
    ((1, "P1"), {"rank_bn": None}, 0),
    ((1, "P1", 7.8), {}, 7),
    ((1, "P1"), {"rank_bn": -2}, -2),
])
def test_getcalind_passes_rank_zero_unless_given(probe, args, kwargs, rank):
    probe.answer("GetIndCal", ret=-1, val=1.5, ival=2)
    assert sim.getcalind(*args, **kwargs) == (1.5, 2)
    assert probe.calls() == [("GetIndCal", {"typelt": 1, "sid": b"P1", "rank_bn": rank, "val": 0.0, "ival": 0})]


def test_inv_summary_returns_what_the_engine_writes_in_order(probe):
    probe.answer("Retrova_Summary", ret=-1, iter=12, iter100=7, fobjmin=0.25, fobj100=0.5, fobj0=4.0, flambda=0.125)
    assert sim.inv_summary() == (12, 7, 0.25, 0.5, 4.0, 0.125)
    probe.answer("Retrova_Summary", ret=-1)
    assert sim.inv_summary() == (0, 0, 0.0, 0.0, 0.0, 0.0)


@pytest.mark.parametrize("given, received", [
    ("RUG", b"RU"), ("R", b"R "), ("", b"  "), (None, b"  "), (b"D\0X", b"D "), (5, b"5 "),
])
def test_variable_type_codes_are_two_characters(probe, given, received):
    probe.answer("Retrova_Var_Type_Count", ret=17)
    probe.answer("Retrova_Variable", ret=-1, num=4, vval=2.5, delta=-0.5)
    assert sim.inv_var_type_count(given) == 17
    assert sim.inv_variable(given, 0) == (4, 2.5, -0.5)
    assert probe.calls() == [
        ("Retrova_Var_Type_Count", {"stype": received}),
        ("Retrova_Variable", {"vtype": received, "vpos": 1, "num": 0, "vval": 0.0, "delta": 0.0}),
    ]


@pytest.mark.parametrize("vpos, passed", [(0, 1), (5, 6), (-1, 0), (2**31 - 1, -(2**31))])
def test_inv_variable_asks_for_the_next_position(probe, vpos, passed):
    given = np.array(vpos, dtype=np.int32)
    sim.inv_variable("RU", given)
    assert probe.calls()[0][1]["vpos"] == passed
    assert int(given) == vpos


def message(function, ordinal, name, kind):
    return f"_pyqulsim2025.{function}() {ordinal} ({name}) can't be converted to {kind}"


def text_message(name, function):
    return f"string_from_pyobj failed in converting 1st argument`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("call, error, text", [
    (lambda: sim.defcalind("x", 1, 1), ValueError, message("defcalind", "1st argument", "seuilb", "float")),
    (lambda: sim.defcalind(1, None, 1), TypeError, message("defcalind", "2nd argument", "seuiln", "float")),
    (lambda: sim.defcalind(1, 1, []), IndexError, message("defcalind", "3rd argument", "seuilr", "float")),
    (lambda: sim.getcalind("pipe", "P1"), ValueError, message("getcalind", "1st argument", "typelt", "int")),
    (lambda: sim.getcalind(1, "\u00e9"), UnicodeError,
     "string_from_pyobj failed in converting 2nd argument`sid' of _pyqulsim2025.getcalind to C string"),
    (lambda: sim.getcalind(1, "P1", "first"), ValueError, message("getcalind", "1st keyword", "rank_bn", "int")),
    (lambda: sim.inv_var_type_count("\u00e9"), UnicodeError, text_message("stype", "inv_var_type_count")),
    (lambda: sim.inv_variable("\u00e9", 0), UnicodeError, text_message("vtype", "inv_variable")),
    (lambda: sim.inv_variable("RU", 2**31), OverflowError, "Python int too large to convert to C int"),
    (lambda: sim.inv_variable("RU", "x"), ValueError, message("inv_variable", "2nd argument", "vpos", "int")),
])
def test_argument_failures(probe, call, error, text):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == text
    assert probe.calls() == []


def test_docstrings_show_the_optional_rank_and_the_fixed_type_length():
    assert sim.getcalind.__doc__.startswith("val,ival = getcalind(typelt,sid,[rank_bn])\n")
    assert "    val,ival = getcalind(typelt,sid,rank_bn=)" in sim.__doc__.split("\n")
    assert "vtype : input string(len=2)" in sim.inv_variable.__doc__.split("\n")


def test_nothing_is_rated_or_calibrated_before_a_simulation(looped):
    sim.defcalind(0.05, 0.2, 0.5)
    for typelt, sid, rank in [(3, "T1", 0), (1, "PU1", 0), (2, "J7", 0), (2, "T1", 1), (6, "P1", 0)]:
        assert sim.getcalind(typelt, sid, rank) == (0.0, 0)
    assert sim.inv_summary() == (0, 0, 0.0, 0.0, 0.0, 0.0)
    assert [sim.inv_var_type_count(t) for t in ("RU", "DM", "")] == [0, 0, 0]
    assert sim.inv_variable("RU", 0) == (0, 0.0, 0.0)


def test_indicators_compare_measured_and_simulated_series(results):
    results([0, 1800, 5400, 7200], node_level={"T1": [3.0, 3.2, 3.6, 4.3]},
            node_pressure={"J7": [28.0, 29.0, 30.0, 31.0]}, link_flow={"PU1": [21.0, 21.0, 23.0, 21.2]})
    sim.defcalind(0.1, 0.5, 1.0)
    # Measured points after the last stored step are left out; at 1:00 the simulated series is
    # read halfway between its steps. Deviations: 0, 0 and 0.4 for T1, 0.5, 0 and 0 for PU1,
    # 0.5 and 1.9 for J7.
    for (typelt, sid), deviation, level in [((3, "T1"), 0.4 / 3, 2), ((2, "T1"), 0.4 / 3, 2),
                                            ((1, "PU1"), 0.5 / 3, 2), ((5, "J7"), 1.2, 4)]:
        val, ival = sim.getcalind(typelt, sid)
        assert val == pytest.approx(deviation, rel=1e-5) and ival == level
    sim.defcalind(0.2, 0.5, 1.5)
    assert sim.getcalind(3, "T1")[1] == 1 and sim.getcalind(2, "J7")[1] == 3
    assert sim.getcalind(3, "T1", 1) == (0.0, 0)  # T1 has one measured series
