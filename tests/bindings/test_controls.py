"""The walks over the controls of a category and over the control entities with their combinations."""
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
HIDDEN_BOUNDS = "failed to create intent(cache|hide)|optional array-- must have defined dimensions but got "


@pytest.mark.parametrize("call, engine_call, answer, result, received", [
    (lambda: sim.control_init(b"NODE "), "GetControl_Init", dict(ret=-1, nb_ctrl=5), 5,
     {"categorie": b"NODE ", "nb_ctrl": 0}),
    (lambda: sim.control_idx(2.9), "GetControl",
     dict(ret=-1, smaster=b"T1", mastype=3, sslave=b"S" * 60, lnm=10, lns=60, inistat=1, delai=2.5, prio=4,
          nbstat=2),
     (b"T1", 3, b"S" * 48, 10, 60, 1, 2.5, 4, 2),
     {"idx": 2, "smaster": b" " * 48, "mastype": 0, "sslave": b" " * 48, "lnm": 0, "lns": 0, "inistat": 0,
      "delai": 0.0, "prio": 0, "nbstat": 0}),
    (lambda: sim.control_entity_init(), "GetControlEntity_Init", dict(ret=-1, nb=3), 3, {"nb": 0}),
    (lambda: sim.control_entity_idx("1"), "GetControlEntity",
     dict(ret=-1, ename=b"NIGHT", lnm=40, nbapps=2, nbpoms=3, nbcomb=4), (b"NIGHT", 40, 2, 3, 4),
     {"idx": 1, "ename": b" " * 18, "lnm": 0, "nbapps": 0, "nbpoms": 0, "nbcomb": 0}),
    (lambda: sim.control_entity_desc(7), "GetControlEntity_Desc", dict(ret=-1, dname=b"D" * 100, lnd=100),
     (b"D" * 80, 100), {"numcomb": 7, "dname": b" " * 80, "lnd": 0}),
])
def test_results_are_what_the_engine_writes(probe, call, engine_call, answer, result, received):
    probe.answer(engine_call, **answer)
    assert call() == result
    assert probe.calls() == [(engine_call, received)]


@pytest.mark.parametrize("len_stat, vstart, vstop", [
    (0, [], []),
    (3, [1.0, 2.0, 3.0], [4.0, 5.0, 0.0]),
])
def test_control_data_arrays_have_the_length_asked_for(probe, len_stat, vstart, vstop):
    probe.answer("GetControl_Data", ret=-1, tranche=b"NIGHT", lnt=30, bactive=1, nbstat=7,
                 vstart=(1.0, 2.0, 3.0), vstop=(4.0, 5.0))
    tranche, lnt, bactive, nbstat, start, stop = sim.control_data(len_stat)
    assert (tranche, lnt, bactive, nbstat) == (b"NIGHT", 30, 1, 7)
    assert start.dtype == stop.dtype == np.float32
    assert (start.tolist(), stop.tolist()) == (vstart, vstop)
    [(name, args)] = probe.calls()
    assert name == "GetControl_Data" and args["len_stat"] == len_stat and args["tranche"] == b" " * 18


def test_entity_combinations_are_stored_column_by_column(probe):
    probe.answer("GetControlEntity_Data", ret=-1, kid_apps=(7, 9), combis=tuple(float(k) for k in range(12)))
    kid_apps, combis = sim.control_entity_data(2, 3, 4)
    assert kid_apps.dtype == np.int32 and kid_apps.tolist() == [7, 9]
    assert combis.dtype == np.float32 and combis.shape == (3, 4) and combis.flags.f_contiguous
    assert [combis[i, j] for j in range(4) for i in range(3)] == list(range(12))
    assert probe.calls() == [("GetControlEntity_Data", {"len_apps": 2, "len_combs": 3, "len_vals": 4,
                                                        "kid_apps": (0, 0), "combis": (0.0,) * 12})]


def int_message(function, ordinal, name):
    return f"_pyqulsim2025.{function}() {ordinal} argument ({name}) can't be converted to int"


@pytest.mark.parametrize("call, error, message", [
    (lambda: sim.control_init("\u00e9"), UnicodeError,
     "string_from_pyobj failed in converting 1st argument`categorie' of _pyqulsim2025.control_init to C string"),
    (lambda: sim.control_idx("first"), ValueError, int_message("control_idx", "1st", "idx")),
    (lambda: sim.control_data([]), IndexError, int_message("control_data", "1st", "len_stat")),
    (lambda: sim.control_data(-1), ValueError, HIDDEN_BOUNDS + "(-1,)"),
    (lambda: sim.control_entity_idx(None), TypeError, int_message("control_entity_idx", "1st", "idx")),
    (lambda: sim.control_entity_desc("x"), ValueError, int_message("control_entity_desc", "1st", "numcomb")),
    (lambda: sim.control_entity_data(1, "x", 1), ValueError, int_message("control_entity_data", "2nd", "len_combs")),
    (lambda: sim.control_entity_data(-1, 1, 1), ValueError, HIDDEN_BOUNDS + "(-1,)"),
    (lambda: sim.control_entity_data(1, -2, 1), ValueError, HIDDEN_BOUNDS + "(-2,1,)"),
])
def test_argument_failures(probe, call, error, message):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message
    assert probe.calls() == []


def test_docstring_of_the_entity_data():
    doc = sim.control_entity_data.__doc__.split("\n")
    assert doc[0] == "kid_apps,combis = control_entity_data(len_apps,len_combs,len_vals)"
    assert "combis : rank-2 array('f') with bounds (len_combs,len_vals)" in doc


# The four simple controls of the looped example: control_idx and control_data(1).
PU1_CLOSED = ((b"T1", 3, b"PU1", 2, 3, 1, 0.0, 0, 1), (b"ABOVE", 5, 1, 1, [5.5], [0.0]))
PU1_OPEN = ((b"T1", 3, b"PU1", 2, 3, 1, 0.0, 0, 1), (b"BELOW", 5, 1, 1, [2.0], [1.0]))
P6_TIME = ((b"", 0, b"P6", 0, 2, 1, 0.0, 0, 1), (b"TIME", 4, 1, 1, [36000.0], [0.0]))
P6_CLOCK = ((b"", 0, b"P6", 0, 2, 1, 0.0, 0, 1), (b"CLOCKTIME", 9, 1, 1, [21600.0], [1.0]))
NO_CONTROL = ((b"", 0, b"", 0, 0, 0, 0.0, 0, 0), (b"", 0, 0, 0, [0.0], [0.0]))


def control(idx):
    description = sim.control_idx(idx)
    *data, start, stop = sim.control_data(1)
    return description, (*data, start.tolist(), stop.tolist())


@pytest.mark.parametrize("categorie, controls", [
    ("ALL", [PU1_CLOSED, PU1_OPEN, P6_TIME, P6_CLOCK]),
    ("node", [PU1_CLOSED, PU1_OPEN]),
    ("TIME", [P6_TIME]),
    ("ClockTime", [P6_CLOCK]),
    ("PUMPS", []),
])
def test_controls_of_a_category_by_position(looped, categorie, controls):
    assert sim.control_init(categorie) == len(controls)
    assert [control(idx) for idx in range(1, len(controls) + 1)] == controls
    assert [control(idx) for idx in (0, len(controls) + 1)] == [NO_CONTROL, NO_CONTROL]


def test_a_setting_control_gives_its_setting_and_the_valve_state(looped):
    assert sim.cmd("CONTROL LINK V1 42.5 IF NODE J5 BELOW 20") == 0
    assert sim.control_init("NODE") == 3
    assert control(3) == ((b"J5", 5, b"V1", 2, 2, 2, 0.0, 0, 1), (b"BELOW", 5, 1, 1, [20.0], [42.5]))


def entity(idx):
    ename, lnm, nbapps, nbpoms, nbcomb = sim.control_entity_idx(idx)
    descriptions = [sim.control_entity_desc(numcomb) for numcomb in range(1, nbcomb + 2)]
    kid_apps, combis = sim.control_entity_data(nbapps, nbcomb, nbapps)
    return (ename, lnm, nbapps, nbpoms, nbcomb), descriptions, kid_apps.tolist(), combis.tolist()


def test_rules_are_entities_with_a_combination_per_branch(looped):
    assert sim.cmd("RULE MORNING_PUMPING_RULE IF SYSTEM CLOCKTIME >= 6 AM AND TANK T1 LEVEL < 4 OR JUNCTION J7 "
                   "PRESSURE < 20 THEN PUMP PU1 STATUS IS OPEN AND PIPE P6 STATUS IS CLOSED") == 0
    assert sim.cmd("RULE EVENING IF SYSTEM TIME > 18 THEN PIPE P6 STATUS IS OPEN ELSE PIPE P6 STATUS IS CLOSED "
                   "AND VALVE V1 SETTING IS 12.5") == 0
    assert sim.control_entity_init() == 3
    assert entity(1) == ((b"NIGHT", 5, 1, 2, 2),
                         [(b"THEN VALVE V1 SETTING IS 25", 27), (b"ELSE VALVE V1 SETTING IS 30", 27), (b"", 0)],
                         [10], [[25.0], [30.0]])
    assert entity(2) == ((b"MORNING_PUMPING_RU", 20, 2, 3, 1),
                         [(b"THEN PUMP PU1 STATUS IS OPEN AND PIPE P6 STATUS IS CLOSED", 57), (b"", 0)],
                         [9, 6], [[1.0, 0.0]])
    assert entity(3) == ((b"EVENING", 7, 2, 1, 2),
                         [(b"THEN PIPE P6 STATUS IS OPEN", 27),
                          (b"ELSE PIPE P6 STATUS IS CLOSED AND VALVE V1 SETTING IS 12.5", 58), (b"", 0)],
                         [6, 10], [[1.0, -1.0], [0.0, 12.5]])


def test_entity_data_fills_no_more_than_the_entity_has(looped):
    assert sim.control_entity_init() == 1
    sim.control_entity_idx(1)
    kid_apps, combis = sim.control_entity_data(3, 3, 2)
    assert kid_apps.tolist() == [10, 0, 0]
    assert combis.tolist() == [[25.0, 0.0], [30.0, 0.0], [0.0, 0.0]]
    sim.control_entity_idx(2)
    assert entity(2)[:2] == ((b"", 0, 0, 0, 0), [(b"", 0)])
    assert [a.tolist() for a in sim.control_entity_data(1, 1, 1)] == [[0], [[0.0]]]
