"""Our engine's selection and geometry calls at the C boundary: bounds, null addresses, statuses."""
import ctypes
from pathlib import Path

import pytest

import _pyqulsim2025 as sim

LOOPED = Path(__file__).resolve().parents[2] / "examples" / "looped.inp"
_P, _INT = ctypes.c_void_p, ctypes.c_int
SIGNATURES = {
    "SelectLen": (_INT, [_P, _P, _P, _INT]),
    "Selection": (_INT, [_P, _P]),
    "NodePosbyID": (_INT, [_P, _P, _P, _P, _P, _INT]),
    "GetNbCoudes": (ctypes.c_short, [_P]),
    "LinkXYZV": (_INT, [_P, _P, _P, _P, _P, _P, _P, _INT, _INT]),
    "LinkXYZDV": (_INT, [_P, _P, _P, _P, _P, _P, _P, _INT, _INT]),
    "LinkBBox": (_INT, [_P, _P, _P, _P, _P, _INT]),
    "GetSymmetricNodeID": (_INT, [_P, _P, _INT, _INT]),
    "GetDistLink": (_INT, [_P, _P, _P, _P, _P, _P, _P, _INT]),
}
SENTINEL = -77.0


@pytest.fixture
def lib():
    """The engine library the module loads, with the example network in it; closed afterwards."""
    probe = pytest.importorskip("pyqul.probe")
    try:
        library = ctypes.CDLL(probe.library_path())  # own handle: own signatures, same engine
        library.pyqul_probe_engine_state
    except (OSError, AttributeError) as exc:
        pytest.skip(f"no stand-in engine: {exc}")
    for name, (restype, argtypes) in SIGNATURES.items():
        function = getattr(library, name)
        function.restype, function.argtypes = restype, argtypes
    sim.inivto()
    try:
        assert sim.cmd(f'LOAD "{LOOPED}"') == 0
        yield library
    finally:
        sim.closevto()


def ref(value):
    return ctypes.byref(value)


def int_of(value):
    return ctypes.byref(ctypes.c_int(value))


def filled(ctype, n, value=SENTINEL):
    return (ctype * n)(*([value] * n))


@pytest.mark.parametrize("call", ["LinkXYZV", "LinkXYZDV"])
@pytest.mark.parametrize("nbval, written", [(2, 2), (4, 4), (0, 0), (-1, 0)])
def test_link_points_write_within_their_count(lib, call, nbval, written):
    arrays = [filled(ctypes.c_double, 5), filled(ctypes.c_double, 5), filled(ctypes.c_float, 5),
              filled(ctypes.c_float, 5)]
    assert getattr(lib, call)(b"P5", b"LENGTH", int_of(nbval), *arrays, 2, 6) == written
    for array in arrays:
        assert SENTINEL not in array[:written] and list(array[written:]) == [SENTINEL] * (5 - written)


@pytest.mark.parametrize("call", ["LinkXYZV", "LinkXYZDV"])
def test_link_points_refuse_null_addresses(lib, call):
    arrays = [filled(ctypes.c_double, 2), filled(ctypes.c_double, 2), filled(ctypes.c_float, 2),
              filled(ctypes.c_float, 2)]
    assert getattr(lib, call)(b"P5", b"", None, *arrays, 2, 0) == -903
    assert getattr(lib, call)(b"P5", b"", int_of(2), arrays[0], None, arrays[2], arrays[3], 2, 0) == -903
    assert getattr(lib, call)(b"P5", b"", int_of(0), None, None, None, None, 2, 0) == 0
    assert all(list(array) == [SENTINEL, SENTINEL] for array in arrays)


def test_texts_are_read_within_their_length(lib):
    box = [ctypes.c_double(SENTINEL) for _ in range(4)]
    assert lib.LinkBBox(b"P5XYZ", *map(ref, box), 2) == 0
    assert [b.value for b in box] == [200.0, 300.0, 50.0, 70.0]
    xb, yb = filled(ctypes.c_double, 4), filled(ctypes.c_double, 4)
    zb, vb = filled(ctypes.c_float, 4), filled(ctypes.c_float, 4)
    assert lib.LinkXYZV(b"P5 ", b"LENGTHS", int_of(4), xb, yb, zb, vb, 3, 6) == 4
    assert list(vb) == [500.0] * 4


def test_selection_writes_within_its_count(lib):
    assert sim.cmd("SELECT NODE WATCH T1 J3 R1") == 0
    nbelt, typelt = ctypes.c_int(-1), ctypes.c_int(-1)
    assert lib.SelectLen(b"WATCH", ref(nbelt), ref(typelt), 5) == 0
    assert (nbelt.value, typelt.value) == (3, 2)
    selbuf = filled(ctypes.c_int, 4, -5)
    assert lib.Selection(int_of(2), selbuf) == 2
    assert list(selbuf) == [9, 3, -5, -5]
    assert lib.Selection(int_of(-3), selbuf) == lib.Selection(None, selbuf) == lib.Selection(int_of(3), None) == 0
    assert lib.SelectLen(b"WATCH", None, ref(typelt), 5) == 903
    assert lib.SelectLen(b"WATCH", ref(nbelt), ref(typelt), 0) == 307  # the empty name
    assert (nbelt.value, typelt.value) == (0, 0)


@pytest.mark.parametrize("sid, room, status, written", [
    (b"R1", 5, 0, b"J1   "),
    (b"R1", 2, 0, b"J1"),
    (b"R1", 1, 207, b" "),      # an identifier that does not fit is not cut
    (b"R1", 0, 207, b""),
    (b"J4", 0, 0, b""),         # no symmetric node, nothing to write
    (b"NOPE", 3, 301, b"   "),
])
def test_symmetric_node_writes_within_its_length(lib, sid, room, status, written):
    sids = ctypes.create_string_buffer(b"#" * 8, 8)
    assert lib.GetSymmetricNodeID(sid, sids, len(sid), room) == status
    assert sids.raw == written + b"#" * (8 - room)


def test_failures_leave_the_outputs_alone(lib):
    x, y, d, s1, s2 = (ctypes.c_double(SENTINEL) for _ in range(5))
    z, dz = ctypes.c_float(SENTINEL), ctypes.c_float(SENTINEL)
    assert lib.NodePosbyID(b"P1", ref(x), ref(y), ref(z), ref(dz), 2) == 301
    assert lib.NodePosbyID(b"J1", ref(x), None, ref(z), ref(dz), 2) == 903
    assert lib.LinkBBox(b"J1", ref(x), ref(y), ref(d), ref(s1), 2) == 302
    assert lib.LinkBBox(b"P1", ref(x), ref(y), None, ref(s1), 2) == 903
    flag = ctypes.c_int(0)
    assert lib.GetDistLink(b"J1", ref(x), ref(y), ref(d), ref(s1), ref(s2), ref(flag), 2) == 302
    assert flag.value == 1
    flag.value = 0
    assert lib.GetDistLink(b"P1", None, ref(y), ref(d), ref(s1), ref(s2), ref(flag), 2) == 903
    assert flag.value == 1
    assert lib.GetDistLink(b"P1", ref(x), ref(y), ref(d), ref(s1), ref(s2), None, 2) == 903
    assert {v.value for v in (x, y, d, s1, s2, z, dz)} == {SENTINEL}


@pytest.mark.parametrize("number, bends", [(5, 2), (8, 1), (1, 0), (0, 0), (11, 0), (-1, 0), (None, 0)])
def test_bend_count_by_link_number(lib, number, bends):
    assert lib.GetNbCoudes(None if number is None else int_of(number)) == bends
