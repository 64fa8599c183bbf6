"""System variables, units, the reference date and saving the model, with their version gates."""
import ctypes
import os
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
LOOPED = EXAMPLES / "looped.inp"
REFDATE_GATE, SAVEFILE_GATE = 20140816, 20141001


@pytest.mark.parametrize("signature", [
    "sval,len_val = getvar(varname)",
    "att_name,len_name = getunit(attr)",
    "coef = getunitval(attr)",
    "sdate,s_len = refdate()",
    "istat = savefile(sfile,sversion)",
])
def test_module_docstring_signature(signature):
    assert "    " + signature in sim.__doc__.split("\n")


@pytest.mark.parametrize("function, line", [
    (sim.getvar, "sval : string(len=256)"),
    (sim.getunit, "att_name : string(len=48)"),
    (sim.refdate, "sdate : string(len=26)"),
    (sim.getunitval, "coef : float"),
])
def test_result_kinds_in_the_docstrings(function, line):
    assert line in function.__doc__.split("\n")


# ---------------------------------------------------------------------------------------------
# What reaches the engine, what comes back


@pytest.mark.parametrize("call, expected", [
    (lambda: sim.getvar("VERSION"), ("sGetSysVar", {"varname": b"VERSION", "sval": b" " * 256, "len_val": 0})),
    (lambda: sim.getvar(None), ("sGetSysVar", {"varname": b"", "sval": b" " * 256, "len_val": 0})),
    (lambda: sim.getunit(attr="FLOW"), ("GetUnitName", {"attr": b"FLOW", "att_name": b" " * 48, "len_name": 0})),
    (lambda: sim.getunitval("p" * 70), ("GetUnitCoef", {"attr": b"p" * 70})),
    (lambda: sim.refdate(), ("cGetDateref", {"len_sdate": 26, "sdate": b" " * 26})),
    (lambda: sim.savefile("out.inp", "EPANET"), ("fSaveFile", {"sfile": b"out.inp", "sversion": b"EPANET"})),
    (lambda: sim.savefile(b"", None), ("fSaveFile", {"sfile": b"", "sversion": b""})),
])
def test_engine_receives_the_arguments(probe, code, call, expected):
    code(SAVEFILE_GATE)
    probe.answer(expected[0])  # the engine only records: nothing is saved
    call()
    assert probe.calls() == [expected]


@pytest.mark.parametrize("written, len_val, expected", [
    (b"x" * 256, 256, b"x" * 256),        # a value that fills the buffer comes back whole
    (b"   ", 7, b""),                     # blanks: b'' with the engine's length
    (b"", 0, b""),
    (b" lead", -3, b" lead"),
    (b"ab\0cd", 5, b"ab"),
])
def test_getvar_returns_the_buffer_and_the_engine_length(probe, written, len_val, expected):
    probe.answer("sGetSysVar", ret=99, sval=written, len_val=len_val)
    assert sim.getvar("V") == (expected, len_val)


def test_getunit_returns_the_buffer_and_the_engine_length(probe):
    probe.answer("GetUnitName", ret=-1, att_name=b"m3/h" + b" " * 44, len_name=-2)
    probe.answer("GetUnitName", ret=0, att_name=b"u" * 60)
    assert sim.getunit("Q") == (b"m3/h", -2)
    assert sim.getunit("Q") == (b"u" * 48, 0)


@pytest.mark.parametrize("coef", [0.1, 1e-7, -2.5, 3.4e38, 0.0])
def test_getunitval_returns_the_exact_single_precision_value(probe, coef):
    probe.answer("GetUnitCoef", ret=coef)
    assert sim.getunitval("Q") == float(np.float32(coef))


@pytest.mark.parametrize("ret, written, expected", [
    (0, b"2020-01-01 00:00:00", (b"", 0)),     # length 0: the date is blanked
    (19, b"2020-01-01 00:00:00", (b"2020-01-01 00:00:00", 19)),
    (-4, b"bad", (b"bad", -4)),
    (5, b"", (b"", 5)),
    (26, b"d" * 30, (b"d" * 26, 26)),
])
def test_refdate_keeps_the_engine_date_unless_its_length_is_zero(probe, code, ret, written, expected):
    code(REFDATE_GATE)
    probe.answer("cGetDateref", ret=ret, sdate=written)
    assert sim.refdate() == expected


@pytest.mark.parametrize("status", [0, 1, -1, 103, 2147483647])
def test_savefile_returns_the_engine_status(probe, code, status):
    code(SAVEFILE_GATE)
    probe.answer("fSaveFile", ret=status)
    assert sim.savefile("a", "b") == status


@pytest.mark.parametrize("call, engine_call, gate, closed, answer, opened", [
    (lambda: sim.refdate(), "cGetDateref", REFDATE_GATE, (b"", 0),
     {"ret": 19, "sdate": b"2001-02-03 04:05:06"}, (b"2001-02-03 04:05:06", 19)),
    (lambda: sim.savefile("out.inp", ""), "fSaveFile", SAVEFILE_GATE, 1, {"ret": 7}, 7),
])
def test_gates_at_their_dates(probe, code, call, engine_call, gate, closed, answer, opened):
    for below in (0, gate - 1, -gate):
        code(below)
        assert call() == closed
    assert probe.calls() == []
    code(gate)
    probe.answer(engine_call, **answer)
    assert call() == opened
    assert [name for name, _ in probe.calls()] == [engine_call]


def text_message(ordinal, name, function, hidden=False):
    where = "hidden" if hidden else ordinal
    return f"string_from_pyobj failed in converting {where}`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("call, error, message", [
    (lambda: sim.getvar("\u00e9"), UnicodeError, text_message("1st argument", "varname", "getvar")),
    (lambda: sim.getunit("\u00e9"), UnicodeError, text_message("1st argument", "attr", "getunit")),
    (lambda: sim.getunitval("\u00e9"), UnicodeError, text_message("1st argument", "attr", "getunitval")),
    (lambda: sim.savefile("\u00e9", "x"), UnicodeError, text_message("1st argument", "sfile", "savefile")),
    (lambda: sim.savefile("x", "\u00e9"), UnicodeError, text_message("2nd argument", "sversion", "savefile")),
    (lambda: sim.savefile("\u00e9", "\u00e9"), UnicodeError, text_message("1st argument", "sfile", "savefile")),
])
def test_argument_failures(probe, code, call, error, message):
    code(SAVEFILE_GATE)
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message
    assert probe.calls() == []


@pytest.mark.parametrize("call", [lambda: sim.refdate(1), lambda: sim.savefile("x"), lambda: sim.getvar()])
def test_argument_count_is_checked_by_the_parser(probe, code, call):
    code(SAVEFILE_GATE)
    with pytest.raises(TypeError, match=r"_pyqulsim2025\.(refdate|savefile|getvar)"):
        call()
    assert probe.calls() == []


# ---------------------------------------------------------------------------------------------
# Our engine


@pytest.mark.parametrize("name, value", [
    ("VERSION", b"pyqul stand-in engine 1.0"),
    ("version", b"pyqul stand-in engine 1.0"),
    ("NODE_COUNT", b"9"),
    (" link_count ", b"10"),
    ("FLOW_UNITS", b"LPS"),
    ("TITLE", b"Looped example network: a reservoir feeds a pumped loop with a tank and a pressure-reducing valve."),
    ("REFDATE", b""),
    ("QUEUE_LENGTH", b"0"),
    ("NOPE", b""),
    ("", b""),
])
def test_system_variables(net, name, value):
    assert sim.getvar(name) == (value, len(value))


def test_system_variables_follow_the_engine(net):
    folder = os.fsencode(os.path.realpath(net))
    assert sim.getvar("WORKDIR") == (folder, len(folder))
    assert sim.getvar("NETWORK_FILE") == (os.fsencode(LOOPED), len(os.fsencode(LOOPED)))
    assert sim.cmd("FROB 1") == 501
    assert sim.getvar("LAST_STATUS") == (b"501", 3)
    assert sim.getvar("LAST_ERROR")[0].startswith(b"unknown command")
    assert sim.getvar("LAST_COMMAND") == (b"FROB 1", 6)
    assert sim.cmd("VAR SCENARIO peak hour") == 0
    assert sim.getvar("Scenario") == (b"peak hour", 9)
    assert sim.cmd("VAR LONG " + "x" * 300) == 0
    assert sim.getvar("LONG") == (b"x" * 256, 300)  # cut to the buffer; the length is the whole value's


UNITS = {  # attribute: (unit and coefficient with flow in l/s, the same with flow in gal/min)
    "FLOW": ((b"l/s", 0.001), (b"gal/min", 6.30901964e-5)),
    "bd": ((b"l/s", 0.001), (b"gal/min", 6.30901964e-5)),
    "PRESSURE": ((b"m", 9806.65), (b"psi", 6894.757293)),
    "ELEVATION": ((b"m", 1.0), (b"ft", 0.3048)),
    "DI": ((b"mm", 0.001), (b"in", 0.0254)),
    "V": ((b"m/s", 1.0), (b"ft/s", 0.3048)),
    "VOLUME": ((b"m3", 1.0), (b"ft3", 0.028316846592)),
    "POWER": ((b"kW", 1000.0), (b"hp", 745.699872)),
    "QUALITY": ((b"mg/l", 0.001), (b"mg/l", 0.001)),
    "ROUGHNESS": ((b"", 1.0), (b"", 1.0)),
    "TAG": ((b"", 1.0), (b"", 1.0)),
    "NOPE": ((b"", 0.0), (b"", 0.0)),
}


@pytest.mark.parametrize("attr", sorted(UNITS))
def test_units_follow_the_flow_units(net, attr):
    for option, (name, coef) in zip(("LPS", "GPM"), UNITS[attr]):
        assert sim.cmd(f"OPTION UNITS {option}") == 0
        assert sim.getunit(attr) == (name, len(name))
        assert sim.getunitval(attr) == float(np.float32(coef))


@pytest.mark.parametrize("option, unit", [("CHEMICAL", (b"mg/l", 0.001)), ("Chlorine ug/L", (b"ug/l", 1e-6)),
                                          ("AGE", (b"h", 3600.0)), ("TRACE J1", (b"%", 0.01)),
                                          ("NONE", (b"mg/l", 0.001))])
def test_quality_units_follow_the_analysis(net, option, unit):
    assert sim.cmd(f"OPTION QUALITY {option}") == 0
    for attr in ("QUALITY", "INITIAL_QUALITY"):
        assert sim.getunit(attr) == (unit[0], len(unit[0]))
        assert sim.getunitval(attr) == float(np.float32(unit[1]))


def test_reference_date(net):
    assert sim.refdate() == (b"", 0)
    assert sim.cmd("REFDATE 2024-03-01 06:00") == 0
    assert sim.refdate() == (b"2024-03-01 06:00:00", 19)
    assert sim.getvar("REFDATE") == (b"2024-03-01 06:00:00", 19)


def test_saved_model_reloads_equal(net):
    assert sim.cmdfile(str(EXAMPLES / "looped_measures.cmd"), f'"{LOOPED}"') == 0
    assert sim.setbranchattrbyid("P4", "DIAMETER", 175.0) == 0
    assert sim.cmd("SET LINK TAG P6 CAST_IRON") == 0
    assert sim.savefile("saved.inp", "") == 0                 # a relative name: the working folder
    assert sim.getvar("NETWORK_FILE")[0] == os.fsencode(os.path.realpath(net / "saved.inp"))
    before = snapshot()
    assert sim.cmd("NEW") == 0 and sim.nbobjects(2) == 0
    assert sim.cmd("LOAD saved.inp") == 0
    assert snapshot() == before
    assert sim.savefile(str(net / "again.inp"), "native") == 0
    assert (net / "again.inp").read_bytes() == (net / "saved.inp").read_bytes()


def snapshot():
    """Every attribute of every node and link as text, the reference date and the title."""
    keywords = [sim.attrkeyword(index) for index in range(1, 41)]
    values = [[sim.nstrattr(typelt, num, keyword) for keyword in keywords]
              for typelt in (1, 2) for num in range(1, sim.nbobjects(typelt) + 1)]
    return values, sim.refdate(), sim.getvar("TITLE")


@pytest.mark.parametrize("version, extensions", [("", True), ("NATIVE", True), (" native ", True),
                                                 ("EPANET", False), ("epanet", False)])
def test_save_formats(net, version, extensions):
    assert sim.cmdfile(str(EXAMPLES / "looped_measures.cmd"), f'"{LOOPED}"') == 0
    assert sim.savefile("out.inp", version) == 0
    text = (net / "out.inp").read_text()
    assert "[PIPES]" in text and "[CONTROLS]" in text
    for section in ("[REFDATE]", "[MEASURES]", "[ZONES]", "[DEMAND CODES]"):
        assert (section in text) == extensions


@pytest.mark.parametrize("name, version, status", [
    ("out.inp", "EPANET3", 203),
    ("out.inp", "2014", 203),
    ("", "", 103),
    ("missing/out.inp", "", 103),
])
def test_save_failures_write_nothing(net, name, version, status):
    assert sim.savefile(name, version) == status
    assert sorted(os.listdir(net)) == []
    # The failure reaches the last status and error, as a failed SAVE command's does.
    assert sim.getvar("LAST_STATUS")[0] == str(status).encode()
    assert sim.getvar("LAST_ERROR")[0].startswith(b"file cannot be written" if status == 103 else b"unknown keyword")
    assert sim.savefile("fine.inp", "") == 0 and sim.getvar("LAST_ERROR") == (b"", 0)


def test_engine_date_and_variable_texts_stay_within_the_length_passed(net, probe):
    lib = probe.library()
    assert sim.cmd("REFDATE 2024-03-01 06:00") == 0
    for length in (0, 4, 19, 30):
        buffer = ctypes.create_string_buffer(b"#" * 40)
        assert lib.cGetDateref(ctypes.byref(ctypes.c_int(length)), buffer) == 19
        assert buffer.raw[:length] == b"2024-03-01 06:00:00"[:length].ljust(length)
        assert buffer.raw[length:40] == b"#" * (40 - length)
        size = ctypes.c_int(-1)
        ctypes.memset(buffer, ord("#"), 40)
        assert lib.sGetSysVar(b"FLOW_UNITS", buffer, ctypes.byref(size), 10, length) == 0
        assert size.value == 3 and buffer.raw[length:40] == b"#" * (40 - length)
        assert buffer.raw[:length] == b"LPS"[:length].ljust(length)
        ctypes.memset(buffer, ord("#"), 40)
        assert lib.GetUnitName(b"FLOWING", buffer, ctypes.byref(size), 4, length) == 0  # only "FLOW" is read
        assert size.value == 3 and buffer.raw[length:40] == b"#" * (40 - length)
