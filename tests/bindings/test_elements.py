"""Element counts, identifiers, numeric and text attributes, and the end nodes of links."""
import ctypes
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
LOOPED = EXAMPLES / "looped.inp"
BLANK48 = b" " * 48
LINK, NODE, TANK, RESERVOIR, JUNCTION, PIPE, PUMP, VALVE = range(1, 9)


@pytest.mark.parametrize("signature", [
    "nbelt = nbobjects(typelt)",
    "num = geteltindex(typelt,sid)",
    "val = nodeattr(sid,sattr)",
    "rval = nnodeattr(num,sattr)",
    "val = branchattr(sid,sattr)",
    "val = nlinkattr(num,sattr)",
    "val = nodemeanattr(sid,sattr)",
    "val = rsvattr(sid,sattr)",
    "val = ntankattr(num,sattr)",
    "sid,id_len = getid(typelt,num)",
    "str,length = strattr(typelt,sid,sattr)",
    "str,length = nstrattr(typelt,num,sattr)",
    "ni,nf = extrnodes(iarc)",
])
def test_module_docstring_signature(signature):
    assert "    " + signature in sim.__doc__.split("\n")


def test_getid_docstring():
    assert sim.getid.__doc__ == (
        "sid,id_len = getid(typelt,num)\n\nWrapper for ``getid``.\n\n"
        "Parameters\n----------\ntypelt : input int\nnum : input int\n\n"
        "Returns\n-------\nsid : string(len=48)\nid_len : int\n")


# ---------------------------------------------------------------------------------------------
# What reaches the engine


LONG_ID = "N" * 300


@pytest.mark.parametrize("call, expected", [
    (lambda: sim.nbobjects(-3), [("GetNbObjects", {"typelt": -3})]),
    (lambda: sim.geteltindex(2, "J1"), [("GetElementIndex", {"typelt": 2, "sid": b"J1", "num": 0})]),
    (lambda: sim.geteltindex(typelt=0, sid=LONG_ID),
     [("GetElementIndex", {"typelt": 0, "sid": LONG_ID.encode(), "num": 0})]),
    (lambda: sim.nodeattr("J1", "Z"), [("NodeValbyID", {"sid": b"J1", "sattr": b"Z"})]),
    (lambda: sim.branchattr(b"P 1", LONG_ID), [("LinkValbyID", {"sid": b"P 1", "sattr": LONG_ID.encode()})]),
    (lambda: sim.nodemeanattr(LONG_ID, ""), [("MeanValbyID", {"sid": LONG_ID.encode(), "sattr": b""})]),
    (lambda: sim.rsvattr("T1", "LX"), [("TankValbyID", {"sid": b"T1", "sattr": b"LX"})]),
    (lambda: sim.getid(3, 7), [("GetIdElem", {"typelt": 3, "num": 7, "sid": BLANK48})]),
    (lambda: sim.strattr(1, "P1", "TG"),
     [("StrAttrbyID", {"typelt": 1, "sid": b"P1", "sattr": b"TG", "str": BLANK48})]),
    (lambda: sim.nstrattr(6, 0, LONG_ID),
     [("StrAttrbyNum", {"typelt": 6, "num": 0, "sattr": LONG_ID.encode(), "str": BLANK48})]),
    (lambda: sim.extrnodes(-4), [("cGetLinkNodes", {"iarc": -4, "ni": 0, "nf": 0})]),
])
def test_engine_receives_the_arguments(probe, call, expected):
    for name, _ in expected:
        probe.answer(name)
    call()
    assert probe.calls() == expected


BY_NUMBER = [(sim.nnodeattr, "GetNodeAttr"), (sim.nlinkattr, "GetLinkAttr"), (sim.ntankattr, "GetTankAttr")]


@pytest.mark.parametrize("function, reader", BY_NUMBER)
@pytest.mark.parametrize("index", [1, 19, 32767])
def test_by_number_reads_the_index_then_the_value(probe, function, reader, index):
    probe.answer("GetIndexAttr", ret=index)
    probe.answer(reader, ret=-9, val=2.5)
    assert function(0, "DIAMETER") == 2.5
    assert probe.calls() == [("GetIndexAttr", {"attr": b"DIAMETER"}),
                             (reader, {"num": 0, "index": index, "val": 0.0})]


@pytest.mark.parametrize("function, reader", BY_NUMBER)
@pytest.mark.parametrize("index", [0, -1, 0xFFFF, 0x8000])
def test_by_number_stops_at_an_unknown_attribute(probe, function, reader, index):
    probe.answer("GetIndexAttr", ret=index)
    assert function(3, "nope") == 0.0
    assert [name for name, _ in probe.calls()] == ["GetIndexAttr"]


def test_ntankattr_takes_the_value_written_not_the_one_returned(probe):
    probe.answer("GetIndexAttr", ret=13)
    probe.answer("GetTankAttr", ret=9.0, val=1.25)
    assert sim.ntankattr(1, "LX") == 1.25


@pytest.mark.parametrize("function, engine_call", [
    (sim.nodeattr, "NodeValbyID"), (sim.branchattr, "LinkValbyID"),
    (sim.nodemeanattr, "MeanValbyID"), (sim.rsvattr, "TankValbyID"),
])
@pytest.mark.parametrize("value", [0.1, -7.0, 3.4e38])
def test_by_id_readers_return_the_engine_value(probe, function, engine_call, value):
    probe.answer(engine_call, ret=value)
    assert function("x", "y") == float(np.float32(value))


@pytest.mark.parametrize("ret, written, expected", [
    (0, b"GARBAGE", (b"", 0)),               # no element: blanked whatever was written
    (7, b"abc", (b"abc", 7)),                # the engine's length, not the text's
    (-2, b"xy", (b"xy", -2)),
    (48, b"i" * 48, (b"i" * 48, 48)),
    (5, b"", (b"", 5)),
])
def test_getid_results(probe, ret, written, expected):
    probe.answer("GetIdElem", ret=ret, sid=written)
    assert sim.getid(2, 1) == expected


@pytest.mark.parametrize("call, engine_call", [
    (lambda: sim.strattr(1, "P1", "TG"), "StrAttrbyID"),
    (lambda: sim.nstrattr(1, 1, "TG"), "StrAttrbyNum"),
])
@pytest.mark.parametrize("ret, written, expected", [
    (0, b"left", (b"left", 0)),              # no blanking at 0
    (-5, b"", (b"", -5)),
    (3, b"PVC", (b"PVC", 3)),
    (1, b"t" * 60, (b"t" * 48, 1)),
])
def test_text_attribute_results(probe, call, engine_call, ret, written, expected):
    probe.answer(engine_call, ret=ret, str=written)
    assert call() == expected


@pytest.mark.parametrize("call, engine_call, answer, expected", [
    (lambda: sim.nbobjects(2), "GetNbObjects", {"ret": -1}, -1),
    (lambda: sim.geteltindex(2, "J1"), "GetElementIndex", {"ret": 99, "num": -4}, -4),
    (lambda: sim.geteltindex(2, "J1"), "GetElementIndex", {"ret": 5}, 0),
    (lambda: sim.extrnodes(1), "cGetLinkNodes", {"ret": 1, "ni": 3, "nf": -1}, (3, -1)),
    (lambda: sim.extrnodes(1), "cGetLinkNodes", {"ret": 1, "nf": 8}, (0, 8)),
])
def test_numeric_results_as_the_engine_gives_them(probe, call, engine_call, answer, expected):
    probe.answer(engine_call, **answer)
    assert call() == expected


def int_message(function, ordinal, name):
    return f"_pyqulsim2025.{function}() {ordinal} argument ({name}) can't be converted to int"


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal} argument`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("call, error, message", [
    (lambda: sim.nbobjects(2 ** 31), OverflowError, "Python int too large to convert to C int"),
    (lambda: sim.nbobjects("x"), ValueError, int_message("nbobjects", "1st", "typelt")),
    (lambda: sim.geteltindex(None, "J1"), TypeError, int_message("geteltindex", "1st", "typelt")),
    (lambda: sim.geteltindex(2, "\u00e9"), UnicodeError, text_message("2nd", "sid", "geteltindex")),
    (lambda: sim.nodeattr("\u00e9", "Z"), UnicodeError, text_message("1st", "sid", "nodeattr")),
    (lambda: sim.branchattr("P1", "\u00e9"), UnicodeError, text_message("2nd", "sattr", "branchattr")),
    (lambda: sim.nodemeanattr("\u00e9", "\u00e9"), UnicodeError, text_message("1st", "sid", "nodemeanattr")),
    (lambda: sim.rsvattr("T1", "\u00e9"), UnicodeError, text_message("2nd", "sattr", "rsvattr")),
    (lambda: sim.nnodeattr("x", "Z"), ValueError, int_message("nnodeattr", "1st", "num")),
    (lambda: sim.nnodeattr(1, "\u00e9"), UnicodeError, text_message("2nd", "sattr", "nnodeattr")),
    (lambda: sim.nlinkattr([], "Z"), IndexError, int_message("nlinkattr", "1st", "num")),
    (lambda: sim.ntankattr(1, "\u00e9"), UnicodeError, text_message("2nd", "sattr", "ntankattr")),
    (lambda: sim.getid("x", 1), ValueError, int_message("getid", "1st", "typelt")),
    (lambda: sim.getid(1, None), TypeError, int_message("getid", "2nd", "num")),
    (lambda: sim.strattr(1, "P1", "\u00e9"), UnicodeError, text_message("3rd", "sattr", "strattr")),
    (lambda: sim.strattr("x", "\u00e9", "\u00e9"), ValueError, int_message("strattr", "1st", "typelt")),
    (lambda: sim.nstrattr(1, "x", "\u00e9"), ValueError, int_message("nstrattr", "2nd", "num")),
    (lambda: sim.nstrattr(1, 1, "\u00e9"), UnicodeError, text_message("3rd", "sattr", "nstrattr")),
    (lambda: sim.extrnodes(float("inf")), OverflowError, int_message("extrnodes", "1st", "iarc")),
])
def test_argument_failures(probe, call, error, message):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message
    assert probe.calls() == []


def test_keyword_names(probe):
    assert sim.getid(num=1, typelt=NODE) == sim.getid(NODE, 1)
    assert sim.strattr(sattr="ID", sid="J1", typelt=NODE) == sim.strattr(NODE, "J1", "ID")
    assert sim.nnodeattr(sattr="Z", num=1) == sim.nnodeattr(1, "Z")
    assert sim.extrnodes(iarc=1) == sim.extrnodes(1)
    with pytest.raises(TypeError, match=r"_pyqulsim2025\.getid"):
        sim.getid(1, 2, 3)


# ---------------------------------------------------------------------------------------------
# Our engine on examples/looped.inp


@pytest.mark.parametrize("typelt, count", [
    (LINK, 10), (NODE, 9), (TANK, 1), (RESERVOIR, 1), (JUNCTION, 7), (PIPE, 8), (PUMP, 1), (VALVE, 1),
    (0, 0), (9, 0), (-3, 0),
])
def test_counts(net, typelt, count):
    assert sim.nbobjects(typelt) == count


@pytest.mark.parametrize("typelt, sid, num", [
    (NODE, "J1", 1), (NODE, "R1", 8), (NODE, "T1", 9), (TANK, "T1", 1), (RESERVOIR, "R1", 1),
    (JUNCTION, "J7", 7), (LINK, "P1", 1), (LINK, "PU1", 9), (LINK, "V1", 10), (PUMP, "PU1", 1), (VALVE, "V1", 1),
    (PIPE, "PU1", 0), (JUNCTION, "T1", 0), (NODE, "P1", 0), (NODE, "j1", 0), (NODE, "J1 ", 1), (99, "J1", 0),
    (NODE, "J1" + "x" * 5000, 0), (NODE, "", 0),
])
def test_element_numbers(net, typelt, sid, num):
    assert sim.geteltindex(typelt, sid) == num


@pytest.mark.parametrize("typelt", range(1, 9))
def test_identifiers_and_numbers_are_inverse(net, typelt):
    count = sim.nbobjects(typelt)
    for num in range(1, count + 1):
        sid, id_len = sim.getid(typelt, num)
        assert id_len == len(sid) > 0 and sim.geteltindex(typelt, sid) == num
    assert sim.getid(typelt, 0) == (b"", 0) and sim.getid(typelt, count + 1) == (b"", 0)


@pytest.mark.parametrize("reader, sid, sattr, value", [
    (sim.nodeattr, "J1", "ELEVATION", 80.0),
    (sim.nodeattr, "T1", "z", 95.0),
    (sim.nodeattr, "R1", "Z", 120.0),
    (sim.nodeattr, "J2", "BASE_DEMAND", 3.5),
    (sim.nodeattr, "J7", "EC", 0.5),
    (sim.nodeattr, "R1", "IQ", 1.0),
    (sim.nodeattr, "J5", "X", 300.0),
    (sim.nodeattr, "T1", "NK", 3.0),
    (sim.nodeattr, "J1", "PRESSURE", 0.0),     # a result, before any simulation
    (sim.nodeattr, "P1", "Z", 0.0),            # not a node
    (sim.nodeattr, "J1", "LENGTH", 0.0),       # not a node attribute
    (sim.nodeattr, "J1", "nope", 0.0),
    (sim.branchattr, "P1", "DI", 200.0),
    (sim.branchattr, "P5", "MINOR_LOSS", 0.5),
    (sim.branchattr, "P7", "CV", 1.0),
    (sim.branchattr, "V1", "SE", 30.0),
    (sim.branchattr, "V1", "STATUS", 2.0),
    (sim.branchattr, "PU1", "LK", 7.0),
    (sim.branchattr, "PU1", "SPEED", 1.0),
    (sim.branchattr, "P1", "FLOW", 0.0),
    (sim.branchattr, "J1", "DI", 0.0),
    (sim.rsvattr, "T1", "LI", 3.0),
    (sim.rsvattr, "T1", "MAXIMUM_LEVEL", 6.0),
    (sim.rsvattr, "T1", "TD", 12.0),
    (sim.rsvattr, "R1", "Z", 0.0),             # a reservoir is not a tank
    (sim.rsvattr, "J1", "Z", 0.0),
    (sim.nodemeanattr, "J5", "BD", 4.0),       # the mean of a value that does not vary
    (sim.nodemeanattr, "J5", "HEAD", 0.0),
    (sim.nodemeanattr, "P1", "DI", 0.0),
])
def test_values_by_identifier(net, reader, sid, sattr, value):
    assert reader(sid, sattr) == value


NODE_ATTRS = ["Z", "BD", "D", "H", "P", "X", "Y", "EC", "IQ", "C", "LI", "LN", "LX", "TD", "MV", "LV", "VO", "NK"]
LINK_ATTRS = ["L", "DI", "R", "K", "ST", "CV", "SE", "SP", "PW", "Q", "V", "HL", "LK"]


def test_values_by_number_agree_with_values_by_identifier(net):
    for num in range(1, sim.nbobjects(NODE) + 1):
        sid = sim.getid(NODE, num)[0]
        assert [sim.nnodeattr(num, a) for a in NODE_ATTRS] == [sim.nodeattr(sid, a) for a in NODE_ATTRS]
    for num in range(1, sim.nbobjects(LINK) + 1):
        sid = sim.getid(LINK, num)[0]
        assert [sim.nlinkattr(num, a) for a in LINK_ATTRS] == [sim.branchattr(sid, a) for a in LINK_ATTRS]
    assert [sim.ntankattr(1, a) for a in NODE_ATTRS] == [sim.rsvattr("T1", a) for a in NODE_ATTRS]
    assert sim.ntankattr(1, "LX") == 6.0 and sim.nlinkattr(9, "LK") == 7.0 and sim.nnodeattr(8, "Z") == 120.0


@pytest.mark.parametrize("function, num, sattr", [
    (sim.nnodeattr, 0, "Z"), (sim.nnodeattr, 10, "Z"), (sim.nnodeattr, 1, "nope"), (sim.nnodeattr, 1, "ID"),
    (sim.nlinkattr, 11, "DI"), (sim.nlinkattr, 1, "Z"), (sim.ntankattr, 2, "LX"), (sim.ntankattr, -1, "LX"),
])
def test_values_by_number_without_a_value(net, function, num, sattr):
    assert function(num, sattr) == 0.0


@pytest.mark.parametrize("typelt, sid, sattr, text", [
    (LINK, "P1", "TG", b"DUCTILE"),
    (PIPE, "P2", "TAG", b"PVC"),
    (LINK, "P4", "TG", b""),
    (NODE, "J1", "KIND", b"JUNCTION"),
    (TANK, "T1", "KD", b"TANK"),
    (VALVE, "V1", "VALVE_TYPE", b"PRV"),
    (LINK, "PU1", "CU", b"C1"),
    (PIPE, "P1", "START_NODE", b"J1"),
    (LINK, "P8", "N2", b"T1"),
    (NODE, "J3", "PATTERN", b"PD"),
    (NODE, "T1", "ID", b"T1"),
    (LINK, "P1", "DI", b"200"),               # numbers read as text too
    (LINK, "P5", "K", b"0.5"),
])
def test_text_attributes(net, typelt, sid, sattr, text):
    assert sim.strattr(typelt, sid, sattr) == (text, len(text))
    num = sim.geteltindex(typelt, sid)
    assert sim.nstrattr(typelt, num, sattr) == (text, len(text))


@pytest.mark.parametrize("typelt, sid, sattr, status", [
    (LINK, "nope", "ID", 302),
    (NODE, "nope", "ID", 301),
    (PIPE, "PU1", "ID", 302),                 # a pump is not a pipe
    (NODE, "J1", "nope", 402),
    (NODE, "J1", "VALVE_TYPE", 403),          # does not apply
    (0, "J1", "ID", 401),
    (LINK, "x" * 5000, "y" * 5000, 402),
])
def test_text_attribute_failures_give_minus_the_status(net, typelt, sid, sattr, status):
    assert sim.strattr(typelt, sid, sattr) == (b"", -status)


def test_text_attribute_by_number_failures(net):
    assert sim.nstrattr(LINK, 11, "ID") == (b"", -406)
    assert sim.nstrattr(LINK, 0, "ID") == (b"", -406)
    assert sim.nstrattr(9, 1, "ID") == (b"", -401)


def test_long_text_attribute_fills_the_buffer(net):
    tag = "M" * 48
    assert sim.cmd(f"SET LINK TAG P1 {tag}") == 0
    assert sim.strattr(LINK, "P1", "TG") == (tag.encode(), 48)


def test_end_nodes(net):
    for iarc in range(1, sim.nbobjects(LINK) + 1):
        sid = sim.getid(LINK, iarc)[0]
        start, end = (sim.strattr(LINK, sid, which)[0] for which in ("N1", "N2"))
        assert sim.extrnodes(iarc) == (sim.geteltindex(NODE, start), sim.geteltindex(NODE, end))
    assert sim.extrnodes(9) == (8, 1)  # PU1: R1 to J1
    assert sim.extrnodes(0) == (0, 0) and sim.extrnodes(11) == (0, 0)


@pytest.mark.parametrize("length", [0, 1, 2, 3, 10])
def test_engine_identifiers_stay_within_the_length_passed(net, probe, length):
    lib = probe.library()
    buffer = ctypes.create_string_buffer(b"#" * 16)
    for typelt, num, expected in [(LINK, 9, b"PU1"), (NODE, 99, b"")]:
        ctypes.memset(buffer, ord("#"), 16)
        returned = lib.GetIdElem(ctypes.byref(ctypes.c_int(typelt)), ctypes.byref(ctypes.c_int(num)), buffer, length)
        assert returned == len(expected)
        assert buffer.raw[:length] == expected[:length].ljust(length) and buffer.raw[length:16] == b"#" * (16 - length)
    ctypes.memset(buffer, ord("#"), 16)
    assert lib.StrAttrbyID(ctypes.byref(ctypes.c_int(LINK)), b"P1", b"TG", buffer, 2, 2, length) == 7
    assert buffer.raw[:length] == b"DUCTILE"[:length].ljust(length) and buffer.raw[length:16] == b"#" * (16 - length)
