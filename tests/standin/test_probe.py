"""The probe of the stand-in engine: recording of every parameter kind, scripted answers, open code."""
import ctypes
import math
import os
import struct
import subprocess
import sys

import numpy as np
import pytest

from ctypes import byref, c_byte, c_double, c_float, c_int, c_short


def f32(x):
    """`x` as a C float cast makes it, read back as a Python float."""
    return c_float(x).value


def bits(x):
    """The exact bits of a float, so that -0.0, NaN and infinities compare exactly."""
    return struct.pack("=d", x)


class Kinds:
    """Arguments of pyqul_probe_kinds, one parameter of every kind; kept to read back after the call."""

    ORDER = ("i32", "i16", "i8", "f32", "f64", "count", "fvec", "dvec", "ivec", "pair",
             "text", "len_buf", "buf", "ztext")
    SCALARS = ("i32", "i16", "i8", "f32", "f64", "count", "len_buf")

    SENTINEL = 99

    def __init__(self, count=3, text=b"text  ", len_text=None, buf=b"buffer", len_buf=None, ztext=b"zero"):
        # Each scalar is element 0 of a pair whose element 1 must survive every write to it.
        scalar = lambda ctype, value: (ctype * 2)(value, self.SENTINEL)
        self.i32, self.i16, self.i8 = scalar(c_int, -(2**31)), scalar(c_short, -32768), scalar(c_byte, -128)
        self.f32, self.f64 = scalar(c_float, 0.1), scalar(c_double, 0.1)
        self.count = scalar(c_int, count)
        # Arrays one longer than the count used below, to see the element past the count untouched.
        self.fvec = (c_float * 4)(0.5, 1.5, 2.5, 3.5)
        self.dvec = (c_double * 4)(0.1, 0.2, 0.3, 0.4)
        self.ivec = (c_int * 4)(10, 20, 30, 40)
        self.pair = (c_float * 3)(8.0, 9.0, 10.0)
        self.text = ctypes.create_string_buffer(text, len(text))
        self.len_text = len(text) if len_text is None else len_text
        self.len_buf = scalar(c_int, len(buf) if len_buf is None else len_buf)
        self.buf = ctypes.create_string_buffer(buf, len(buf))
        self.ztext = ctypes.create_string_buffer(ztext)

    def call(self, lib, null=()):
        args = [None if name in null else getattr(self, name) for name in self.ORDER]
        return lib.pyqul_probe_kinds(*args, self.len_text)

    def sentinels_intact(self):
        return all(getattr(self, name)[1] == self.SENTINEL for name in self.SCALARS)


def only_call(probe):
    (call,) = probe.calls()
    return call


# ---------------------------------------------------------------------------------------------
# Recording


def test_recording_is_off_until_reset(lib, probe):
    """A fresh process records nothing until reset(); stop() ends recording again."""
    package_root = os.path.dirname(os.path.dirname(os.path.abspath(probe.__file__)))
    script = (
        "import pyqul.probe as p\n"
        "p.use(%r)\n"
        "lib = p.library()\n"
        "lib.VBOpenVortelo(); lib.VBCloseVortelo()\n"
        "print(len(p.calls()))\n"
    ) % probe.library_path()
    env = {**os.environ, "PYTHONPATH": os.pathsep.join([package_root, os.environ.get("PYTHONPATH", "")])}
    result = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True,
                            check=True)
    assert result.stdout.strip() == "0"

    lib.VBOpenVortelo()
    probe.stop()
    lib.VBCloseVortelo()
    assert probe.calls() == [("VBOpenVortelo", {})]


def test_every_kind_is_recorded_as_received(lib, probe):
    kinds = Kinds(text=b"a\0b  ", buf=b"xy\0z", ztext=b"zero\0ignored")
    assert kinds.call(lib) == 0
    name, args = only_call(probe)
    assert name == "pyqul_probe_kinds"
    assert list(args) == list(Kinds.ORDER)  # parameter order, and no separate text length
    assert args == {
        "i32": -(2**31),
        "i16": -32768,
        "i8": -128,
        "f32": f32(0.1),
        "f64": 0.1,
        "count": 3,
        "fvec": (0.5, 1.5, 2.5),
        "dvec": (0.1, 0.2, 0.3),
        "ivec": (10, 20, 30),
        "pair": (8.0, 9.0),
        "text": b"a\0b  ",
        "len_buf": 4,
        "buf": b"xy\0z",
        "ztext": b"zero",
    }
    assert args["f32"] != 0.1  # recorded at single precision, not rounded back


@pytest.mark.parametrize(
    "setup, expected",
    [
        (dict(count=0), {"fvec": (), "dvec": (), "ivec": (), "pair": (8.0, 9.0)}),
        (dict(count=-5), {"fvec": (), "dvec": (), "ivec": (), "count": -5}),
        (dict(text=b"padded    ", len_text=0), {"text": b""}),
        (dict(text=b"padded    ", len_text=-3), {"text": b""}),
        (dict(text=b"abcdef", len_text=2), {"text": b"ab"}),
        (dict(buf=b"abcdef", len_buf=0), {"buf": b"", "len_buf": 0}),
        (dict(buf=b"abcdef", len_buf=-1), {"buf": b"", "len_buf": -1}),
        (dict(ztext=b""), {"ztext": b""}),
        (dict(text=b"\0\0\0", len_text=3), {"text": b"\0\0\0"}),
    ],
)
def test_counts_and_lengths_bound_what_is_recorded(lib, probe, setup, expected):
    Kinds(**setup).call(lib)
    args = only_call(probe)[1]
    assert {key: args[key] for key in expected} == expected


@pytest.mark.parametrize("value", [math.inf, -math.inf, -0.0, math.nan, 1 / 3, 1e-45, 3.4e38, 5e-324, 1e308])
def test_reals_are_recorded_bit_exactly(lib, probe, value):
    kinds = Kinds()
    kinds.f32[0] = value
    kinds.f64[0] = value
    kinds.dvec[0] = value
    kinds.call(lib)
    args = only_call(probe)[1]
    assert bits(args["f32"]) == bits(f32(value))
    assert bits(args["f64"]) == bits(args["dvec"][0]) == bits(value)


@pytest.mark.parametrize(
    "setup, null, expected",
    [
        ({}, ("i32", "i16", "i8", "f32", "f64", "count"), None),
        ({}, ("fvec", "dvec", "ivec", "pair", "text", "buf"), None),
        (dict(count=0, len_text=0, len_buf=0), ("fvec", "dvec", "ivec", "text", "buf"), "empty"),
    ],
)
def test_null_addresses_are_recorded_as_none_unless_nothing_is_read(lib, probe, setup, null, expected):
    Kinds(**setup).call(lib, null=null)
    args = only_call(probe)[1]
    empty = {key: b"" if key in ("text", "buf") else () for key in null}
    assert {key: args[key] for key in null} == (empty if expected else dict.fromkeys(null))


def test_engine_calls_record_what_they_received_before_the_engine_writes(lib, probe, tmp_path):
    exists, istat = c_byte(5), c_int(-1)
    nbval = c_int(0)
    folder = os.fsencode(tmp_path) + b"   "
    lib.VBOpenVorteloFld(b"", 0)
    lib.cChangeWorkFolder(folder, byref(exists), len(folder))
    lib.cSHLTableEntry(b"BEND  ", (c_float * 2)(0.1, 100.0), b"c\0d", byref(istat), 6, 3)
    lib.cSetDensity(byref(nbval), None, None)
    lib.cAddSHL(b"P1", b"BEND", byref(c_int(2)), 2, 4)
    assert (exists.value, istat.value) == (1, 0)  # the engine ran and wrote its outputs
    assert probe.calls() == [
        ("VBOpenVorteloFld", {"folder": b""}),
        ("cChangeWorkFolder", {"folder": folder, "exists": 5}),
        ("cSHLTableEntry", {"shlid": b"BEND  ", "shl": (f32(0.1), 100.0), "comment": b"c\0d", "istat": -1}),
        ("cSetDensity", {"nbval": 0, "tval": (), "dval": ()}),
        ("cAddSHL", {"sid": b"P1", "shlid": b"BEND", "shl": 2}),
    ]


def test_probe_sees_the_binding_modules_calls(probe):
    sim = pytest.importorskip("_pyqulsim2025")
    sim.closevto()
    assert probe.calls() == [("VBCloseVortelo", {})]


def test_use_selects_another_engine_library(lib, probe):
    other = probe.use("_pyqulsim")
    try:
        if not os.path.isfile(other):
            pytest.skip(f"{other} is not installed")
        other_lib = probe.library()
        assert other_lib is not lib
        probe.reset()
        other_lib.VBCloseVortelo()
        lib.VersionVortelo()
        assert probe.calls() == [("VBCloseVortelo", {})]
        probe.stop()
    finally:
        probe.use()
    assert probe.library() is lib


# ---------------------------------------------------------------------------------------------
# Answers


def test_answers_are_used_in_order_once_each_and_per_call(lib, probe):
    add = lambda: lib.cAddSHL(b"P1", b"BEND", byref(c_int(1)), 2, 4)
    probe.answer("cAddSHL", ret=11)
    probe.answer("cModSHL", ret=99)
    probe.answer("cAddSHL", ret=12)
    probe.answer("cAddSHL")
    assert [add(), add(), add(), add()] == [11, 12, 0, 714]  # then the engine: no entry BEND
    assert lib.cModSHL(b"P1", b"BEND", byref(c_int(1)), 2, 4) == 99
    assert [name for name, _ in probe.calls()] == ["cAddSHL"] * 4 + ["cModSHL"]


def test_answered_call_bypasses_the_engine(lib, probe):
    istat = c_int(-1)
    probe.answer("cSHLTableEntry", ret=3, istat=42)
    assert lib.cSHLTableEntry(b"BEND", (c_float * 2)(0.5, 1.0), b"", byref(istat), 4, 0) == 3
    assert istat.value == 42
    assert probe.engine_state()["entries"] == ()
    assert lib.cSHLTableEntry(b"BEND", (c_float * 2)(0.5, 1.0), b"", byref(istat), 4, 0) == 0
    assert probe.engine_state()["entries"] == ((b"BEND", 0.5, 1.0, b""),)


@pytest.mark.parametrize(
    "output, value, read_back",
    [
        ("i32", 2**32 + 5, lambda k: k.i32[0] == 5),
        ("i32", -1, lambda k: k.i32[0] == -1),
        ("i16", 65535, lambda k: k.i16[0] == -1),
        ("i16", 40000, lambda k: k.i16[0] == 40000 - 65536),
        ("i8", 255, lambda k: k.i8[0] == -1),
        ("i8", 200, lambda k: k.i8[0] == -56),
        ("f32", 0.1, lambda k: k.f32[0] == f32(0.1)),
        ("f32", 3, lambda k: k.f32[0] == 3.0),
        ("f32", 1e40, lambda k: k.f32[0] == math.inf),
        ("f64", 0.1, lambda k: k.f64[0] == 0.1),
        ("f64", np.float32(0.1), lambda k: k.f64[0] == f32(0.1)),
        ("count", True, lambda k: k.count[0] == 1),
        ("fvec", [1.25, 2.25], lambda k: list(k.fvec) == [1.25, 2.25, 2.5, 3.5]),
        ("fvec", np.arange(10, dtype=np.float32), lambda k: list(k.fvec) == [0.0, 1.0, 2.0, 3.5]),
        ("dvec", (0.7,), lambda k: list(k.dvec) == [0.7, 0.2, 0.3, 0.4]),
        ("ivec", [7, 2**32 + 1, -1, 99], lambda k: list(k.ivec) == [7, 1, -1, 40]),
        ("ivec", [], lambda k: list(k.ivec) == [10, 20, 30, 40]),
        ("pair", (1, 2, 3), lambda k: list(k.pair) == [1.0, 2.0, 10.0]),
        ("text", b"ab", lambda k: k.text.raw == b"abxt  "),
        ("text", b"a\0b", lambda k: k.text.raw == b"a\0bt  "),
        ("text", b"much longer than the text", lambda k: k.text.raw == b"much l"),
        ("buf", b"XYZW", lambda k: k.buf.raw == b"XYZWer"),
        ("ztext", b"AB", lambda k: k.ztext.raw == b"ABro\0"),
        ("ztext", b"ABCDEFG", lambda k: k.ztext.raw == b"ABCD\0"),
    ],
)
def test_answer_outputs_of_every_kind(lib, probe, output, value, read_back):
    kinds = Kinds(len_buf=4)
    probe.answer("pyqul_probe_kinds", ret=-9, **{output: value})
    assert kinds.call(lib) == -9
    assert read_back(kinds)
    assert kinds.sentinels_intact()
    probe.calls()  # no problem recorded


@pytest.mark.parametrize(
    "call, argument, ret, result",
    [
        ("pyqul_probe_kinds", (), 2**31, -(2**31)),
        ("pyqul_probe_kinds_short", (c_short(0),), 70000, 70000 - 65536),
        ("pyqul_probe_kinds_float", (c_float(0),), 0.1, f32(0.1)),
        ("pyqul_probe_kinds_float", (c_float(0),), 2, 2.0),
        ("pyqul_probe_kinds_void", (c_int(0),), None, None),
    ],
)
def test_answer_results_take_the_calls_result_type(lib, probe, call, argument, ret, result):
    probe.answer(call, ret=ret)
    if argument:
        assert getattr(lib, call)(byref(argument[0])) == result
    else:
        assert Kinds().call(lib) == result
    probe.calls()


@pytest.mark.parametrize(
    "call, ret, outputs, null, message",
    [
        ("cAddSHL", None, {"nosuch": 1}, (), "'nosuch' names no parameter"),
        ("cAddSHL", None, {"shl": b"x"}, (), "'shl' is bytes, the parameter is an int32"),
        ("cAddSHL", None, {"shl": 1.5}, (), "'shl' is a real, the parameter is an int32"),
        ("cAddSHL", None, {"shl": [1]}, (), "'shl' is a sequence of integers, the parameter is an int32"),
        ("cAddSHL", None, {"sid": 3}, (), "'sid' is an integer, the parameter is a text"),
        ("cAddSHL", 1.5, {}, (), "result is a real, the call returns an integer"),
        ("pyqul_probe_kinds", None, {"ivec": [1.5]}, (), "'ivec' is a sequence of reals"),
        ("pyqul_probe_kinds", None, {"fvec": 1.0}, (), "'fvec' is a real, the parameter is a float32 array"),
        ("pyqul_probe_kinds", None, {"i16": 1}, ("i16",), "'i16' goes to a null address"),
        ("pyqul_probe_kinds_void", 1, {}, (), "result given for a call that returns nothing"),
    ],
)
def test_answers_that_do_not_fit_are_reported(lib, probe, call, ret, outputs, null, message):
    probe.answer(call, ret=ret, **outputs)
    if call == "cAddSHL":
        lib.cAddSHL(b"P1", b"BEND", byref(c_int(1)), 2, 4)
    elif call == "pyqul_probe_kinds":
        Kinds().call(lib, null=null)
    else:
        lib.pyqul_probe_kinds_void(byref(c_int(0)))
    with pytest.raises(probe.ProbeError, match=f"{call}: answer .*{message}"):
        probe.calls()
    probe.reset()
    assert probe.calls() == []


def test_fitting_outputs_apply_beside_a_misfit(lib, probe):
    shl = c_int(1)
    probe.answer("cAddSHL", ret=4, shl=9, nosuch=1)
    assert lib.cAddSHL(b"P1", b"BEND", byref(shl), 2, 4) == 4
    assert shl.value == 9
    with pytest.raises(probe.ProbeError):
        probe.calls()


@pytest.mark.parametrize("value", ["text", object(), [1, "a"], 1j])
def test_answer_refuses_python_values_of_no_kind(lib, probe, value):
    with pytest.raises(TypeError):
        probe.answer("cAddSHL", shl=value)
    assert lib.cAddSHL(b"P1", b"BEND", byref(c_int(1)), 2, 4) == 714  # nothing was queued


def test_answers_apply_while_not_recording(lib, probe):
    probe.stop()
    probe.answer("cClearSHL", ret=77)
    assert lib.cClearSHL(b"P1", b"BEND", 2, 4) == 77
    assert lib.cClearSHL(b"P1", b"BEND", 2, 4) == 714
    assert probe.calls() == []


# ---------------------------------------------------------------------------------------------
# Open code


@pytest.mark.parametrize("code", [20161123, 20160706, 0, -3, -(2**31)])
def test_open_code_replaces_the_result_of_both_open_calls(lib, probe, tmp_path, code):
    default = lib.VBOpenVortelo()
    probe.reset()
    probe.set_open_code(code)
    folder = os.fsencode(tmp_path)
    assert lib.VBOpenVortelo() == code
    assert lib.VBOpenVorteloFld(folder, len(folder)) == code
    assert probe.engine_state()["folder"] == os.fsencode(os.path.realpath(tmp_path))  # the engine still ran
    assert [name for name, _ in probe.calls()] == ["VBOpenVortelo", "VBOpenVorteloFld"]
    assert lib.VersionVortelo() != code  # only the open calls
    probe.reset_open_code()
    assert lib.VBOpenVortelo() == default
    probe.set_open_code(code)
    probe.stop()
    assert lib.VBOpenVortelo() == code  # also while not recording
    probe.reset()
    assert lib.VBOpenVortelo() == default


def test_an_answer_to_an_open_call_wins_over_the_open_code(lib, probe):
    probe.set_open_code(20170101)
    probe.answer("VBOpenVortelo", ret=5)
    assert [lib.VBOpenVortelo(), lib.VBOpenVortelo()] == [5, 20170101]
