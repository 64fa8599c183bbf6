"""One attribute over every element of a type, with its extremes, and attribute edits by identifier."""
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
LOOPED = EXAMPLES / "looped.inp"
LINK, NODE, TANK, RESERVOIR, JUNCTION, PIPE, PUMP, VALVE = range(1, 9)
NEGATIVE = "failed to create intent(cache|hide)|optional array-- must have defined dimensions but got (-1,)"


@pytest.mark.parametrize("signature", [
    "vect = getall(typelt,attr,nbval)",
    "vmin,vmax,vmoy,tmin,tmax = getallminmax(typelt,attr,nbval)",
    "istat = setbranchattrbyid(sid,sattr,val)",
    "istat = setnodeattrbyid(sid,sattr,val)",
])
def test_module_docstring_signature(signature):
    assert "    " + signature in sim.__doc__.split("\n")


def test_docstrings_give_the_array_kinds():
    assert sim.getallminmax.__doc__ == (
        "vmin,vmax,vmoy,tmin,tmax = getallminmax(typelt,attr,nbval)\n\nWrapper for ``getallminmax``.\n\n"
        "Parameters\n----------\ntypelt : input int\nattr : input string(len=-1)\nnbval : input int\n\n"
        "Returns\n-------\n" + "".join(f"{name} : rank-1 array('f') with bounds (nbval)\n"
                                       for name in ("vmin", "vmax", "vmoy", "tmin", "tmax")))
    assert "val : input float" in sim.setnodeattrbyid.__doc__.split("\n")


# ---------------------------------------------------------------------------------------------
# What reaches the engine, what comes back


def test_getall_passes_its_arguments_and_returns_the_filled_array(probe):
    probe.answer("cGetAll", ret=-3, vect=[1.5, 0.1])
    vect = sim.getall(6, "LENGTH", 3)
    assert probe.calls() == [("cGetAll", {"typelt": 6, "attr": b"LENGTH", "nbval": 3, "vect": (0.0, 0.0, 0.0)})]
    assert vect.dtype == np.float32 and vect.shape == (3,) and vect.flags.f_contiguous
    assert vect.tolist() == [1.5, float(np.float32(0.1)), 0.0]  # elements the engine leaves stay 0


def test_getall_with_no_values_still_calls_the_engine(probe):
    vect = sim.getall(typelt=-2, attr="x" * 200, nbval=0)
    assert vect.shape == (0,) and vect.dtype == np.float32
    assert probe.calls() == [("cGetAll", {"typelt": -2, "attr": b"x" * 200, "nbval": 0, "vect": ()})]


def test_getallminmax_maps_the_engine_outputs_by_name(probe):
    outputs = {"tmin": [1.0, 1.5], "vmin": [2.0, 2.5], "tmax": [3.0, 3.5], "vmax": [4.0, 4.5], "vmoy": [5.0, 5.5]}
    probe.answer("cGetAllMinMax", ret=9, **outputs)
    results = sim.getallminmax(2, "P", 2)
    assert [r.tolist() for r in results] == [outputs[name] for name in ("vmin", "vmax", "vmoy", "tmin", "tmax")]
    assert all(r.dtype == np.float32 and r.shape == (2,) for r in results)
    zeros = (0.0, 0.0)
    assert probe.calls() == [("cGetAllMinMax", {"typelt": 2, "attr": b"P", "nbval": 2, "tmin": zeros,
                                                "vmin": zeros, "tmax": zeros, "vmax": zeros, "vmoy": zeros})]


def test_getallminmax_arrays_are_distinct(probe):
    probe.answer("cGetAllMinMax", vmoy=[7.0])
    vmin, vmax, vmoy, tmin, tmax = sim.getallminmax(2, "P", 1)
    assert len({id(a) for a in (vmin, vmax, vmoy, tmin, tmax)}) == 5
    assert [a[0] for a in (vmin, vmax, vmoy, tmin, tmax)] == [0.0, 0.0, 7.0, 0.0, 0.0]


@pytest.mark.parametrize("function, setter, code", [
    (sim.setbranchattrbyid, "SetBranchAttr", LINK),
    (sim.setnodeattrbyid, "SetNodeAttr", NODE),  # the node look-up: all nodes, not links
])
def test_edit_looks_up_element_and_attribute_then_sets(probe, function, setter, code):
    probe.answer("GetElementIndex", ret=301, num=4)
    probe.answer("GetIndexAttr", ret=19)
    probe.answer(setter, ret=-7)
    assert function("E1", "DI", 250.7) == -7
    assert probe.calls() == [
        ("GetElementIndex", {"typelt": code, "sid": b"E1", "num": 0}),
        ("GetIndexAttr", {"attr": b"DI"}),
        (setter, {"num": 4, "index": 19, "val": float(np.float32(250.7))}),
    ]


@pytest.mark.parametrize("function, setter", [(sim.setbranchattrbyid, "SetBranchAttr"),
                                              (sim.setnodeattrbyid, "SetNodeAttr")])
@pytest.mark.parametrize("number, index, passed", [(None, 0, 0), (-3, 0xFFFF, -1), (None, 0x8000, -32768)])
def test_edit_reaches_the_setter_whatever_the_look_ups_found(probe, function, setter, number, index, passed):
    probe.answer("GetElementIndex", **({} if number is None else {"num": number}))
    probe.answer("GetIndexAttr", ret=index)
    probe.answer(setter, ret=402)
    assert function("nope", "nope", 1e40) == 402
    *_, (name, args) = probe.calls()
    assert (name, args) == (setter, {"num": 0 if number is None else number, "index": passed, "val": float("inf")})


def int_message(function, ordinal, name, kind="int"):
    return f"_pyqulsim2025.{function}() {ordinal} argument ({name}) can't be converted to {kind}"


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal} argument`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("call, error, message", [
    (lambda: sim.getall("x", "\u00e9", "y"), ValueError, int_message("getall", "1st", "typelt")),
    (lambda: sim.getall(1, "\u00e9", "y"), UnicodeError, text_message("2nd", "attr", "getall")),
    (lambda: sim.getall(1, "L", "y"), ValueError, int_message("getall", "3rd", "nbval")),
    (lambda: sim.getall(1, "L", -1), ValueError, NEGATIVE),
    (lambda: sim.getallminmax(None, "L", 1), TypeError, int_message("getallminmax", "1st", "typelt")),
    (lambda: sim.getallminmax(1, "\u00e9", 1), UnicodeError, text_message("2nd", "attr", "getallminmax")),
    (lambda: sim.getallminmax(1, "L", []), IndexError, int_message("getallminmax", "3rd", "nbval")),
    (lambda: sim.getallminmax(1, "L", -1), ValueError, NEGATIVE),
    (lambda: sim.setbranchattrbyid("\u00e9", "DI", 1), UnicodeError, text_message("1st", "sid", "setbranchattrbyid")),
    (lambda: sim.setbranchattrbyid("P1", "\u00e9", "x"), UnicodeError,
     text_message("2nd", "sattr", "setbranchattrbyid")),
    (lambda: sim.setbranchattrbyid("P1", "DI", "x"), ValueError,
     int_message("setbranchattrbyid", "3rd", "val", "float")),
    (lambda: sim.setnodeattrbyid("J1", "Z", None), TypeError, int_message("setnodeattrbyid", "3rd", "val", "float")),
    (lambda: sim.setnodeattrbyid("\u00e9", "Z", 1), UnicodeError, text_message("1st", "sid", "setnodeattrbyid")),
    (lambda: sim.setnodeattrbyid("J1", "Z", 10 ** 400), OverflowError,
     int_message("setnodeattrbyid", "3rd", "val", "float")),
])
def test_argument_failures(probe, call, error, message):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message
    assert probe.calls() == []


# ---------------------------------------------------------------------------------------------
# Our engine on examples/looped.inp


@pytest.mark.parametrize("typelt, attr, nbval, values", [
    (PIPE, "LENGTH", 8, [500, 400, 500, 400, 500, 400, 500, 300]),
    (PIPE, "L", 10, [500, 400, 500, 400, 500, 400, 500, 300, 0, 0]),   # past the last pipe: left 0
    (PIPE, "l", 3, [500, 400, 500]),                                   # only as many as asked
    (LINK, "DI", 10, [200, 150, 150, 150, 150, 100, 100, 200, 0, 100]),  # a pump has no diameter
    (NODE, "Z", 9, [80, 75, 72, 78, 70, 68, 60, 120, 95]),
    (JUNCTION, "BD", 7, [1.5, 3.5, 3.0, 0, 4.0, 0, 0.8]),
    (TANK, "LX", 1, [6]),
    (VALVE, "SETTING", 1, [30]),
    (LINK, "ST", 10, [1, 1, 1, 1, 1, 1, 1, 1, 1, 2]),
    (NODE, "PRESSURE", 9, [0] * 9),     # a result, before any simulation
    (LINK, "TG", 10, [0] * 10),         # a text attribute
    (PIPE, "Z", 8, [0] * 8),            # an attribute of no pipe
    (NODE, "nope", 2, [0, 0]),
    (99, "Z", 2, [0, 0]),
    (NODE, "Z", 0, []),
])
def test_getall_values(net, typelt, attr, nbval, values):
    assert sim.getall(typelt, attr, nbval).tolist() == np.array(values, dtype=np.float32).tolist()


def test_getall_agrees_with_the_element_readers(net):
    for attr in ("Z", "BD", "X", "Y", "EC", "IQ", "NK", "LI"):
        assert sim.getall(NODE, attr, 9).tolist() == [sim.nnodeattr(num, attr) for num in range(1, 10)]
    for attr in ("L", "DI", "R", "K", "CV", "SP", "LK"):
        assert sim.getall(LINK, attr, 10).tolist() == [sim.nlinkattr(num, attr) for num in range(1, 11)]
        pipes = [sim.getid(PIPE, num)[0] for num in range(1, 9)]
        assert sim.getall(PIPE, attr, 8).tolist() == [sim.branchattr(sid, attr) for sid in pipes]


@pytest.mark.parametrize("typelt, attr, nbval", [(NODE, "Z", 9), (LINK, "DI", 12), (NODE, "HEAD", 9), (TANK, "LI", 1)])
def test_getallminmax_before_a_simulation(net, typelt, attr, nbval):
    vmin, vmax, vmoy, tmin, tmax = sim.getallminmax(typelt, attr, nbval)
    values = sim.getall(typelt, attr, nbval)
    assert vmin.tolist() == vmax.tolist() == vmoy.tolist() == values.tolist()
    assert tmin.tolist() == tmax.tolist() == [0.0] * nbval


@pytest.mark.parametrize("function, sid, sattr, val, status, reader, before", [
    (sim.setbranchattrbyid, "P1", "DIAMETER", 250.0, 0, sim.branchattr, 200.0),
    (sim.setbranchattrbyid, "V1", "SE", 25.5, 0, sim.branchattr, 30.0),
    (sim.setbranchattrbyid, "PU1", "SPEED", 0.9, 0, sim.branchattr, 1.0),
    (sim.setbranchattrbyid, "P1", "DI", -5.0, 210, sim.branchattr, 200.0),       # refused value
    (sim.setbranchattrbyid, "P1", "Z", 1.0, 403, sim.branchattr, 0.0),           # not a link attribute
    (sim.setbranchattrbyid, "P1", "nope", 1.0, 402, sim.branchattr, 0.0),
    (sim.setbranchattrbyid, "P1", "FLOW", 1.0, 404, sim.branchattr, 0.0),        # a result
    (sim.setbranchattrbyid, "nope", "DI", 1.0, 406, sim.branchattr, 0.0),        # looked up as number 0
    (sim.setbranchattrbyid, "J1", "DI", 1.0, 406, sim.branchattr, 0.0),
    (sim.setnodeattrbyid, "J1", "ELEVATION", 81.5, 0, sim.nodeattr, 80.0),
    (sim.setnodeattrbyid, "T1", "Z", 96.0, 0, sim.nodeattr, 95.0),               # node 9: found among all nodes
    (sim.setnodeattrbyid, "R1", "Z", 121.0, 0, sim.nodeattr, 120.0),
    (sim.setnodeattrbyid, "T1", "LX", 7.5, 0, sim.rsvattr, 6.0),
    (sim.setnodeattrbyid, "J2", "BD", 1.0, 405, sim.nodeattr, 3.5),              # two demands
    (sim.setnodeattrbyid, "J1", "NK", 3.0, 404, sim.nodeattr, 5.0),
    (sim.setnodeattrbyid, "P1", "Z", 1.0, 406, sim.nodeattr, 0.0),
])
def test_edits_and_read_back(net, function, sid, sattr, val, status, reader, before):
    assert reader(sid, sattr) == before
    assert function(sid, sattr, val) == status
    assert reader(sid, sattr) == (float(np.float32(val)) if status == 0 else before)


def test_node_edit_changes_only_that_node(net):
    links = sim.getall(LINK, "DI", 10).tolist()
    assert sim.setnodeattrbyid("J1", "Z", 81.0) == 0
    assert sim.getall(NODE, "Z", 9).tolist() == [81, 75, 72, 78, 70, 68, 60, 120, 95]
    assert sim.getall(LINK, "DI", 10).tolist() == links
