"""Named selections, node coordinates and link geometry."""
import math
import textwrap
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim
import _pyqulutl as utl

MODULE_ERROR = sim.__pyqulsim2025_error
LOOPED = Path(__file__).resolve().parents[2] / "examples" / "looped.inp"


def f32(value):
    """`value` as the single-precision float the engine hands back."""
    return float(np.float32(value))


# ---------------------------------------------------------------- what the binding does

@pytest.mark.parametrize("call, expected", [
    (lambda: sim.getselectlen("HIGH ZONE"),
     [("SelectLen", {"sname": b"HIGH ZONE", "nbelt": 0, "typelt": 0})]),
    (lambda: sim.getselect(3), [("Selection", {"nbelt": 3, "selbuf": (0, 0, 0)})]),
    (lambda: sim.getselect(nbelt=0), [("Selection", {"nbelt": 0, "selbuf": ()})]),
    (lambda: sim.nodexyz("N" * 100),
     [("NodePosbyID", {"sid": b"N" * 100, "x": 0.0, "y": 0.0, "z": 0.0, "dz": 0.0})]),
    (lambda: sim.branchxyzv("P5", b"HEAD", 2.7),
     [("LinkXYZV", {"sid": b"P5", "attr": b"HEAD", "nbval": 2, "xb": (0.0, 0.0), "yb": (0.0, 0.0),
                    "zb": (0.0, 0.0), "vb": (0.0, 0.0)})]),
    (lambda: sim.branchxyzdv(None, "LENGTH", 1),
     [("LinkXYZDV", {"sid": b"", "attr": b"LENGTH", "nbval": 1, "xb": (0.0,), "yb": (0.0,), "zb": (0.0,),
                     "vb": (0.0,)})]),
    (lambda: sim.bbox(b"V1 "), [("LinkBBox", {"sid": b"V1 ", "xmin": 0.0, "xmax": 0.0, "ymin": 0.0, "ymax": 0.0})]),
    (lambda: sim.symmetric_node("J7"), [("GetSymmetricNodeID", {"sid": b"J7", "sids": b" " * 18})]),
    (lambda: sim.distlink("P1", 0.1, 2.0 ** -40),
     [("GetDistLink", {"sid": b"P1", "xp": 0.1, "yp": 2.0 ** -40, "d": 0.0, "s1": 0.0, "s2": 0.0, "flag": 0})]),
    (lambda: sim.distlink(yp="1e300", xp=7, sid="P1"),
     [("GetDistLink", {"sid": b"P1", "xp": 7.0, "yp": 1e300, "d": 0.0, "s1": 0.0, "s2": 0.0, "flag": 0})]),
])
def test_what_reaches_the_engine(probe, call, expected):
    call()
    assert probe.calls() == expected


@pytest.mark.parametrize("ret, nbelt, typelt, expected", [
    (0, 5, 6, (5, 6)),
    (0, -3, 4, (-3, 4)),    # a success passes the engine's count unchanged
    (307, 5, 6, (0, 6)),    # a refusal clears the count and keeps the type
    (-1, 9, 2, (0, 2)),
])
def test_getselectlen_clears_the_count_when_the_engine_refuses(probe, ret, nbelt, typelt, expected):
    probe.answer("SelectLen", ret=ret, nbelt=nbelt, typelt=typelt)
    assert sim.getselectlen("S") == expected


def test_getselect_returns_what_the_engine_wrote_and_zeros_after(probe):
    probe.answer("Selection", ret=-9, selbuf=(4, 2, 9))
    selbuf = sim.getselect(5)
    assert selbuf.dtype == np.int32 and selbuf.shape == (5,)
    assert selbuf.tolist() == [4, 2, 9, 0, 0]
    empty = sim.getselect(0)
    assert empty.dtype == np.int32 and empty.shape == (0,)
    assert [name for name, _ in probe.calls()] == ["Selection", "Selection"]


@pytest.mark.parametrize("number, bends, expected", [
    (7, 0, 2),              # a straight link: its two ends
    (7, 3, 5),
    (1, 32767, 32769),
    (7, 0x10003, 5),        # only the 16 bits of a short count
    (7, 0xFFFF, 1),         # ... read as signed
])
def test_branchxylen_counts_bends_and_ends(probe, number, bends, expected):
    probe.answer("GetElementIndex", ret=-1, num=number)
    probe.answer("GetNbCoudes", ret=bends)
    assert sim.branchxylen("P 5") == expected
    assert probe.calls() == [("GetElementIndex", {"typelt": 1, "sid": b"P 5", "num": 0}),
                             ("GetNbCoudes", {"num": number})]


@pytest.mark.parametrize("number", [0, -4])
def test_branchxylen_of_no_link_is_zero_without_counting_bends(probe, number):
    probe.answer("GetElementIndex", ret=0, num=number)
    probe.answer("GetNbCoudes", ret=3)  # would give 5 if it were asked
    assert sim.branchxylen("nope") == 0
    assert [name for name, _ in probe.calls()] == ["GetElementIndex"]


def test_plane_coordinates_keep_double_precision_and_the_rest_single(probe):
    x, y = 0.1, -1.0e300
    probe.answer("NodePosbyID", ret=301, x=x, y=y, z=0.1, dz=1e-3)
    assert sim.nodexyz("N1") == (x, y, f32(0.1), f32(1e-3))
    probe.answer("LinkBBox", ret=-5, xmin=x, xmax=0.2, ymin=y, ymax=1e-310)
    assert sim.bbox("P1") == (x, 0.2, y, 1e-310, -5)
    for function, engine_call in [(sim.branchxyzv, "LinkXYZV"), (sim.branchxyzdv, "LinkXYZDV")]:
        probe.answer(engine_call, ret=-302, xb=(x, 0.2, 0.3), yb=(y, 1.0, 2.0), zb=(0.1, 0.2, 0.3), vb=(1e-3, 2.5, 7.0))
        xb, yb, zb, vb, nbpts = function("P1", "HEAD", 4)
        assert (xb.dtype, yb.dtype, zb.dtype, vb.dtype) == (np.float64, np.float64, np.float32, np.float32)
        assert xb.tolist() == [x, 0.2, 0.3, 0.0] and yb.tolist() == [y, 1.0, 2.0, 0.0]
        assert zb.tolist() == [f32(0.1), f32(0.2), f32(0.3), 0.0]
        assert vb.tolist() == [f32(1e-3), 2.5, 7.0, 0.0]
        assert nbpts == -302  # the engine's number, not a count of the arrays


@pytest.mark.parametrize("written, ret, expected", [
    (b"J5", 0, (b"J5", 2)),
    (None, 0, (b"", 0)),                     # the engine leaves the buffer blank
    (b"  N1", 0, (b"  N1", 4)),              # leading blanks count
    (b"ABCDEFGHIJKLMNOPQR", 0, (b"ABCDEFGHIJKLMNOPQR", 18)),
    (b"AB\0CD", 0, (b"AB", 5)),              # measured to the last non-blank, not to the zero byte
    (b"J5", 301, (b"J5", 2)),                # the engine's result is not used
])
def test_symmetric_node_measures_the_identifier_itself(probe, written, ret, expected):
    outputs = {} if written is None else {"sids": written}
    probe.answer("GetSymmetricNodeID", ret=ret, **outputs)
    assert sim.symmetric_node("N1") == expected


@pytest.mark.parametrize("flag, values, ret, expected", [
    (1, (5.0, 1.0, 2.0), 0, (-1.0, -1.0, -1.0)),
    (-7, (0.5, 0.25, 0.125), 0, (-1.0, -1.0, -1.0)),
    (1, None, 302, (-1.0, -1.0, -1.0)),                  # flagged without writing anything
    (0, (-1.0, 2.5, 0.1), 302, (-1.0, 2.5, 0.1)),        # unflagged values stand, even -1.0
    (0, (1e-300, 0.1, 3.0), 0, (1e-300, 0.1, 3.0)),
])
def test_distlink_replaces_flagged_results(probe, flag, values, ret, expected):
    outputs = {"flag": flag}
    if values is not None:
        outputs.update(zip(("d", "s1", "s2"), values))
    probe.answer("GetDistLink", ret=ret, **outputs)
    assert sim.distlink("P1", 1.0, 2.0) == expected


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal} argument`{name}' of _pyqulsim2025.{function} to C string"


HIDDEN = "failed to create intent(cache|hide)|optional array-- must have defined dimensions but got ({},)"


@pytest.mark.parametrize("call, error, message", [
    (lambda: sim.getselectlen("\u00e9"), UnicodeError, text_message("1st", "sname", "getselectlen")),
    (lambda: sim.getselect("x"), ValueError,
     "_pyqulsim2025.getselect() 1st argument (nbelt) can't be converted to int"),
    (lambda: sim.getselect(None), TypeError,
     "_pyqulsim2025.getselect() 1st argument (nbelt) can't be converted to int"),
    (lambda: sim.getselect(2 ** 31), OverflowError, "Python int too large to convert to C int"),
    (lambda: sim.getselect(-1), ValueError, HIDDEN.format(-1)),
    (lambda: sim.nodexyz("\u00e9"), UnicodeError, text_message("1st", "sid", "nodexyz")),
    (lambda: sim.branchxylen("\u00e9"), UnicodeError, text_message("1st", "sid", "branchxylen")),
    (lambda: sim.branchxyzv("\u00e9", "\u00e9", "x"), UnicodeError, text_message("1st", "sid", "branchxyzv")),
    (lambda: sim.branchxyzv("P1", "\u00e9", "x"), UnicodeError, text_message("2nd", "attr", "branchxyzv")),
    (lambda: sim.branchxyzv("P1", "Z", []), IndexError,
     "_pyqulsim2025.branchxyzv() 3rd argument (nbval) can't be converted to int"),
    (lambda: sim.branchxyzv("P1", "Z", -3), ValueError, HIDDEN.format(-3)),
    (lambda: sim.branchxyzdv("P1", "Z", None), TypeError,
     "_pyqulsim2025.branchxyzdv() 3rd argument (nbval) can't be converted to int"),
    (lambda: sim.branchxyzdv("P1", "Z", -2), ValueError, HIDDEN.format(-2)),
    (lambda: sim.bbox("\u00e9"), UnicodeError, text_message("1st", "sid", "bbox")),
    (lambda: sim.symmetric_node("\u00e9"), UnicodeError, text_message("1st", "sid", "symmetric_node")),
    (lambda: sim.distlink("\u00e9", "a", None), UnicodeError, text_message("1st", "sid", "distlink")),
    (lambda: sim.distlink("P1", "a", None), ValueError,
     "_pyqulsim2025.distlink() 2nd argument (xp) can't be converted to double"),
    (lambda: sim.distlink("P1", 0, None), TypeError,
     "_pyqulsim2025.distlink() 3rd argument (yp) can't be converted to double"),
    (lambda: sim.distlink("P1", 0, 10 ** 400), OverflowError,
     "_pyqulsim2025.distlink() 3rd argument (yp) can't be converted to double"),
    (lambda: sim.getselectlen(), TypeError, "_pyqulsim2025.getselectlen() missing required argument 'sname' (pos 1)"),
    (lambda: sim.distlink("P1", 1, 2, zp=3), TypeError, "_pyqulsim2025.distlink() takes at most 3 arguments (4 given)"),
])
def test_argument_failures_call_nothing(probe, call, error, message):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message
    assert probe.calls() == []


def test_docstrings_show_double_and_single_arrays():
    assert sim.branchxyzdv.__doc__ == textwrap.dedent("""\
        xb,yb,zb,vb,nbpts = branchxyzdv(sid,attr,nbval)

        Wrapper for ``branchxyzdv``.

        Parameters
        ----------
        sid : input string(len=-1)
        attr : input string(len=-1)
        nbval : input int

        Returns
        -------
        xb : rank-1 array('d') with bounds (nbval)
        yb : rank-1 array('d') with bounds (nbval)
        zb : rank-1 array('f') with bounds (nbval)
        vb : rank-1 array('f') with bounds (nbval)
        nbpts : int
        """)
    lines = sim.__doc__.split("\n")
    for line in ["x,y,z,dz = nodexyz(sid)", "nbelt,typelt = getselectlen(sname)", "selbuf = getselect(nbelt)",
                 "nbval = branchxylen(sid)", "xb,yb,zb,vb,nbpts = branchxyzv(sid,attr,nbval)",
                 "xmin,xmax,ymin,ymax,iret = bbox(sid)", "xb,yb,zb,vb,nbpts = branchxyzdv(sid,attr,nbval)",
                 "sids,lnid = symmetric_node(sid)", "d,s1,s2 = distlink(sid,xp,yp)"]:
        assert "    " + line in lines
    assert "selbuf : rank-1 array('i') with bounds (nbelt)" in sim.getselect.__doc__
    assert "sids : string(len=18)" in sim.symmetric_node.__doc__


# ---------------------------------------------------------------- our engine on the example network

# What examples/looped.inp says about the links used below: polyline (start node, bends, end
# node), end node elevations, and the link's LENGTH and DIAMETER (None where they do not apply).
LINKS = {
    "P1": ([(100, 50), (200, 50)], (80, 75), 500, 200),
    "P5": ([(200, 50), (230, 70), (270, 70), (300, 50)], (75, 70), 500, 150),
    "P8": ([(300, 50), (310, 75), (300, 100)], (70, 95), 300, 200),
    "PU1": ([(0, 50), (100, 50)], (120, 80), None, None),
    "V1": ([(300, 0), (400, 0)], (68, 60), None, 100),
}


def fractions(points):
    """Fraction of the polyline's map length from its start to each point."""
    run = [0.0]
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        run.append(run[-1] + math.sqrt((x2 - x1) ** 2 + (y2 - y1) ** 2))
    return [r / run[-1] for r in run]


def run(command):
    assert sim.cmd(command) == 0, command


@pytest.fixture
def looped():
    """Our engine with the example network loaded; closed afterwards."""
    assert sim.inivto() > 0
    try:
        run(f'LOAD "{LOOPED}"')
        yield
    finally:
        sim.closevto()


SELECTIONS = [
    ("SELECT PIPE SMALL WHERE DIAMETER < 150", "SMALL", 6, ["P6", "P7"]),
    ("SELECT NODE WATCH T1 J3 R1", "WATCH", 2, ["T1", "J3", "R1"]),
    ("SELECT TANK STORAGE ALL", "STORAGE", 3, ["T1"]),
    ("SELECT LINK DUCTILE WHERE TAG = DUCTILE", "DUCTILE", 1, ["P1", "P5"]),
    ("SELECT JUNCTION HIGH WHERE ELEVATION > 74", "HIGH", 5, ["J1", "J2", "J4"]),
]


@pytest.mark.parametrize("command, name, typelt, members", SELECTIONS)
def test_selection_gives_element_numbers_within_its_type(looped, command, name, typelt, members):
    run(command)
    numbers = [sim.geteltindex(typelt, member) for member in members]
    assert sim.getselectlen(name) == (len(members), typelt)
    assert sim.getselect(len(members)).tolist() == numbers
    assert sim.getselect(len(members) + 2).tolist() == numbers + [0, 0]
    assert sim.getselect(1).tolist() == numbers[:1]


def test_selection_answers_from_the_last_one_named(looped):
    for command, *_ in SELECTIONS:
        run(command)
    assert sim.getselectlen("SMALL") == (2, 6)
    assert sim.getselectlen("STORAGE") == (1, 3)
    assert sim.getselect(2).tolist() == [1, 0]
    assert sim.getselectlen("NOPE") == (0, 0)
    assert sim.getselect(2).tolist() == [0, 0]  # an unknown name leaves no current selection
    run("SELECT VALVE WIDE WHERE DIAMETER > 1000")
    assert sim.getselectlen("WIDE") == (0, 8)
    assert sim.getselect(0).shape == (0,)


def test_selection_is_read_as_the_model_holds_it(looped):
    run("SELECT PIPE SMALL WHERE DIAMETER < 150")
    assert sim.getselectlen("SMALL") == (2, 6)
    run("REMOVE SELECTION SMALL")
    assert sim.getselect(2).tolist() == [0, 0]
    run("SELECT NODE WATCH T1 J3 R1")
    assert sim.getselectlen("WATCH") == (3, 2)
    sim.closevto()
    sim.inivto()
    assert sim.getselect(3).tolist() == [0, 0, 0]


@pytest.mark.parametrize("sid, expected", [
    ("J1", (100.0, 50.0, 80.0, 0.0)),
    ("R1", (0.0, 50.0, 120.0, 0.0)),   # a reservoir's elevation is its head
    ("T1", (300.0, 100.0, 95.0, 3.0)),  # a tank's further value is its initial level
    ("P1", (0.0, 0.0, 0.0, 0.0)),       # not a node
    ("j1", (0.0, 0.0, 0.0, 0.0)),
])
def test_nodexyz(looped, sid, expected):
    assert sim.nodexyz(sid) == expected


def test_a_node_without_coordinates_stands_at_the_origin(looped):
    run("ADD JUNCTION J9 65")
    run("ADD PIPE P9 J9 J7 100 100 100")
    assert sim.nodexyz("J9") == (0.0, 0.0, 65.0, 0.0)
    xb, yb, zb, _, nbpts = sim.branchxyzv("P9", "", 2)
    assert (xb.tolist(), yb.tolist(), zb.tolist(), nbpts) == ([0.0, 400.0], [0.0, 0.0], [65.0, 60.0], 2)


def test_plane_coordinates_keep_double_precision_on_our_engine(looped):
    run("SET NODE X J1 100.1")
    run("SET NODE Z J1 80.1")
    x, _, z, _ = sim.nodexyz("J1")
    assert x == 100.1 and z == f32(80.1) != 80.1
    xb, _, zb, _, _ = sim.branchxyzv("P1", "Z", 2)
    assert xb[0] == 100.1 and zb[0] == np.float32(80.1)
    assert sim.bbox("P1")[0] == 100.1


@pytest.mark.parametrize("sid, expected", [
    *[(sid, len(points)) for sid, (points, *_) in LINKS.items()],
    ("J1", 0),     # a node identifier names no link
    ("NOPE", 0),
    ("", 0),
])
def test_branchxylen_counts_the_polyline_points(looped, sid, expected):
    assert sim.branchxylen(sid) == expected


def expected_values(sid, attr, gathered):
    """The values along a link as docs/engine_geometry.md defines them."""
    points, (z1, z2), length, diameter = LINKS[sid]
    t = fractions(points)
    if attr in ("", "HEAD"):  # no attribute, or a result that reads 0 without a simulation
        return [0.0] * len(t)
    if attr == "ELEVATION":
        return [tk * (z2 - z1) if gathered else (1 - tk) * z1 + tk * z2 for tk in t]
    value = {"LENGTH": length, "DIAMETER": diameter}[attr]
    return [tk * value if gathered else value for tk in t]


@pytest.mark.parametrize("function, gathered", [(sim.branchxyzv, False), (sim.branchxyzdv, True)])
@pytest.mark.parametrize("sid, attr", [
    ("P5", "ELEVATION"), ("P8", "ELEVATION"), ("PU1", "ELEVATION"),
    ("P5", "LENGTH"), ("P8", "LENGTH"), ("V1", "DIAMETER"),
    ("P5", "HEAD"), ("P8", ""),
])
def test_polyline_points_with_elevations_and_values(looped, function, gathered, sid, attr):
    points, (z1, z2), *_ = LINKS[sid]
    t = fractions(points)
    nbval = sim.branchxylen(sid)
    xb, yb, zb, vb, nbpts = function(sid, attr, nbval)
    assert nbpts == nbval == len(points)
    assert list(zip(xb.tolist(), yb.tolist())) == [(float(x), float(y)) for x, y in points]
    np.testing.assert_allclose(zb, [(1 - tk) * z1 + tk * z2 for tk in t], rtol=1e-6)
    assert (zb[0], zb[-1]) == (z1, z2)
    np.testing.assert_allclose(vb, expected_values(sid, attr, gathered), rtol=1e-6, atol=1e-6)


@pytest.mark.parametrize("function", [sim.branchxyzv, sim.branchxyzdv])
def test_polyline_fills_only_the_room_given(looped, function):
    points = LINKS["P5"][0]
    xb, yb, _, vb, nbpts = function("P5", "LENGTH", 2)
    assert nbpts == 2 and list(zip(xb, yb)) == points[:2]
    xb, _, zb, vb, nbpts = function("P5", "LENGTH", 6)
    assert nbpts == 4 and xb[4:].tolist() == zb[4:].tolist() == vb[4:].tolist() == [0.0, 0.0]
    assert function("P5", "LENGTH", 0)[4] == 0


@pytest.mark.parametrize("function", [sim.branchxyzv, sim.branchxyzdv])
@pytest.mark.parametrize("sid, attr, nbpts", [
    ("NOPE", "ELEVATION", -302),
    ("P5", "NOPE", -402),
    ("P5", "KIND", -403),            # a text attribute
    ("P8", "INITIAL_LEVEL", -403),   # applies to the tank at one end only
    ("PU1", "LENGTH", -403),         # neither to a pump nor to nodes
])
def test_polyline_failures_write_nothing(looped, function, sid, attr, nbpts):
    *arrays, got = function(sid, attr, 3)
    assert got == nbpts
    assert all(array.tolist() == [0.0, 0.0, 0.0] for array in arrays)


@pytest.mark.parametrize("sid", LINKS)
def test_bbox_bounds_every_point_of_the_polyline(looped, sid):
    xs, ys = zip(*LINKS[sid][0])
    assert sim.bbox(sid) == (min(xs), max(xs), min(ys), max(ys), 0)


def test_bbox_of_no_link(looped):
    assert sim.bbox("J1") == (0.0, 0.0, 0.0, 0.0, 302)


@pytest.mark.parametrize("sid, expected", [
    ("R1", (b"J1", 2)),   # a reservoir on one pump
    ("T1", (b"J5", 2)),   # a tank on one pipe
    ("J7", (b"J6", 2)),   # a dead end behind a valve
    ("J4", (b"", 0)),     # two links: no symmetric node
    ("P1", (b"", 0)),     # not a node
])
def test_symmetric_node(looped, sid, expected):
    assert sim.symmetric_node(sid) == expected


def test_symmetric_node_identifier_longer_than_a_short_identifier(looped):
    long_id = "NODE_WITH_A_LONG_NAME"
    run(f"ADD JUNCTION {long_id} 50")
    run("ADD JUNCTION J9 55")
    run("ADD JUNCTION J10 5")
    run(f"ADD PIPE P9 {long_id} J9 100 100 100")
    assert sim.symmetric_node("J9") == (b"", 0)  # its partner does not fit in 18 characters
    assert sim.symmetric_node(long_id) == (b"J9", 2)
    assert sim.symmetric_node("J10") == (b"", 0)  # no link


@pytest.mark.parametrize("sid", ["P1", "P5", "P8", "V1"])
@pytest.mark.parametrize("xp, yp", [(250.0, 100.0), (230.0, 70.0), (0.0, 0.0), (205.5, -3.25), (1e6, 1e6),
                                    (310.0, 75.0 + 1e-9)])
def test_distlink_is_the_distance_to_the_polyline(looped, sid, xp, yp):
    xs, ys = (np.array(c, dtype=float) for c in zip(*LINKS[sid][0]))
    d, s1, s2 = sim.distlink(sid, xp, yp)
    assert (d, s1, s2) == utl.dist_to_poly(xp, yp, xs, ys)
    assert d >= 0.0 and s1 + s2 == pytest.approx(sum(np.hypot(np.diff(xs), np.diff(ys))))


def test_distlink_of_no_link_is_flagged(looped):
    assert sim.distlink("NOPE", 1.0, 2.0) == (-1.0, -1.0, -1.0)
    assert sim.distlink("J1", 100.0, 50.0) == (-1.0, -1.0, -1.0)
