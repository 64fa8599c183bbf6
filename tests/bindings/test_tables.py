"""The walks over the engine's tables, with and without value vectors, and over unstable devices."""
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
BLANK18 = b" " * 18
HIDDEN_BOUNDS = "failed to create intent(cache|hide)|optional array-- must have defined dimensions but got "


@pytest.mark.parametrize("call, engine_call, answer, result, received", [
    (lambda: sim.tablecount(b"DIAMETER ", 6.7), "GetNbTableEntry", dict(ret=-3, nbc=12), 12,
     {"table": b"DIAMETER ", "ityp": 6, "nbc": 0}),
    (lambda: sim.tablevalcount(None), "GetNbTableValues", dict(ret=-3, nbc=2, nbval=6), (2, 6),
     {"table": b"", "nbc": 0, "nbval": 0}),
    (lambda: sim.unstablecount(), "GetNbSimErrDevice", dict(ret=9, nbelt=3), 3, {"nbelt": 0}),
    (lambda: sim.nexttableentry(), "GetNextTableEntry", dict(ret=1, item=b"PVC", ncount=4, lnitem=40),
     (b"PVC", 4, 40), {"item": BLANK18, "ncount": 0, "lnitem": 0}),
    (lambda: sim.nextunstableentry(), "GetNextSimErrDevice", dict(ret=1, item=b"X" * 30, typelt=8, lnitem=30),
     (b"X" * 18, 8, 30), {"item": BLANK18, "typelt": 0, "lnitem": 0}),
])
def test_counts_and_entries_are_what_the_engine_writes(probe, call, engine_call, answer, result, received):
    probe.answer(engine_call, **answer)
    assert call() == result
    assert probe.calls() == [(engine_call, received)]


@pytest.mark.parametrize("len_values, written, values", [
    (0, (), []),
    (4, (1.5, 2.5), [1.5, 2.5, 0.0, 0.0]),
    (3, (7.0, 8.0, 9.0, 10.0), [7.0, 8.0, 9.0]),
])
def test_value_entry_vector_has_the_length_asked_for(probe, len_values, written, values):
    probe.answer("GetNextTableValues", ret=1, item=b"PD", ncount=6, lnitem=2, values=written)
    item, ncount, lnitem, vector = sim.nexttablevalentry(len_values)
    assert (item, ncount, lnitem) == (b"PD", 6, 2)
    assert vector.dtype == np.float32 and vector.tolist() == values
    assert probe.calls() == [("GetNextTableValues", {"len_values": len_values, "item": BLANK18, "ncount": 0,
                                                     "lnitem": 0, "values": (0.0,) * len_values})]


def int_message(function, ordinal, name):
    return f"_pyqulsim2025.{function}() {ordinal} argument ({name}) can't be converted to int"


@pytest.mark.parametrize("call, error, message", [
    (lambda: sim.tablecount("\u00e9", 1), UnicodeError,
     "string_from_pyobj failed in converting 1st argument`table' of _pyqulsim2025.tablecount to C string"),
    (lambda: sim.tablecount("DIAMETER", "pipes"), ValueError, int_message("tablecount", "2nd", "ityp")),
    (lambda: sim.tablevalcount("\u00e9"), UnicodeError,
     "string_from_pyobj failed in converting 1st argument`table' of _pyqulsim2025.tablevalcount to C string"),
    (lambda: sim.nexttablevalentry(None), TypeError, int_message("nexttablevalentry", "1st", "len_values")),
    (lambda: sim.nexttablevalentry(-1), ValueError, HIDDEN_BOUNDS + "(-1,)"),
])
def test_argument_failures(probe, call, error, message):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message
    assert probe.calls() == []


def test_docstring_of_the_value_entry():
    doc = sim.nexttablevalentry.__doc__.split("\n")
    assert doc[0] == "item,ncount,lnitem,values = nexttablevalentry(len_values)"
    assert "item : string(len=18)" in doc and "values : rank-1 array('f') with bounds (len_values)" in doc


def entry_walk(table, ityp):
    nbc = sim.tablecount(table, ityp)
    return [sim.nexttableentry() for _ in range(nbc + 1)]


END = (b"", 0, 0)


@pytest.mark.parametrize("table, ityp, entries", [
    ("DIAMETER", 6, [(b"100", 2, 3), (b"150", 4, 3), (b"200", 2, 3)]),
    ("di", 1, [(b"100", 3, 3), (b"150", 4, 3), (b"200", 2, 3)]),
    ("TAG", 1, [(b"DUCTILE", 2, 7), (b"PVC", 2, 3)]),
    ("KIND", 2, [(b"JUNCTION", 7, 8), (b"RESERVOIR", 1, 9), (b"TANK", 1, 4)]),
    ("PATTERN", 5, [(b"PD", 3, 2), (b"PI", 1, 2)]),
    ("ROUGHNESS", 7, []),
    ("COLOUR", 6, []),
    ("DIAMETER", 99, []),
])
def test_attribute_tables_count_the_elements_of_each_value(looped, table, ityp, entries):
    assert entry_walk(table, ityp) == entries + [END]
    assert sim.nexttableentry() == END


def test_table_items_are_cut_to_18_with_their_whole_length(looped):
    assert sim.cmd("SET LINK TAG P4 ABCDEFGHIJKLMNOPQRSTUV") == 0
    assert entry_walk("TAG", 6)[0] == (b"ABCDEFGHIJKLMNOPQR", 1, 22)


def value_walk(table, len_values):
    nbc, nbval = sim.tablevalcount(table)
    entries = [sim.nexttablevalentry(len_values) for _ in range(nbc + 1)]
    return nbc, nbval, [(item, ncount, lnitem, values.tolist()) for item, ncount, lnitem, values in entries]


@pytest.mark.parametrize("table, len_values, nbval, entries", [
    ("PATTERNS", 6, 6, [(b"PD", 6, 2, [0.6, 0.8, 1.2, 1.4, 1.0, 0.7]), (b"PI", 6, 2, [1, 1, 1, 1, 0.5, 0.5])]),
    ("patterns", 2, 6, [(b"PD", 6, 2, [0.6, 0.8]), (b"PI", 6, 2, [1.0, 1.0])]),
    ("CURVES", 8, 6, [(b"C1", 6, 2, [0, 60, 40, 50, 70, 30, 0, 0])]),
    ("RULES", 3, 0, []),
])
def test_value_tables_hold_patterns_and_curves(looped, table, len_values, nbval, entries):
    expected = [(item, ncount, lnitem, pytest.approx(values)) for item, ncount, lnitem, values in entries]
    assert value_walk(table, len_values) == (len(entries), nbval, expected + [(b"", 0, 0, [0.0] * len_values)])


def test_no_device_is_unstable_before_a_simulation(looped):
    assert sim.unstablecount() == 0
    assert sim.nextunstableentry() == END


def test_the_two_table_walks_keep_cursors_of_their_own(looped):
    assert sim.tablecount("TAG", 1) == 2
    assert sim.tablevalcount("PATTERNS") == (2, 6)
    assert sim.nexttableentry() == (b"DUCTILE", 2, 7)
    assert sim.nexttablevalentry(1)[:3] == (b"PD", 6, 2)
    assert sim.nexttableentry() == (b"PVC", 2, 3)
    assert sim.nexttablevalentry(1)[:3] == (b"PI", 6, 2)
