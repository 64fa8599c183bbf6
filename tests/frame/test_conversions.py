"""Scalar and text conversion of arguments, and the interpreter parser's messages, which carry
the name of the module under test."""
import sys

import numpy as np
import pytest

BATCH = "{module}.batchmode() 1st argument (batch) can't be converted to int"
FOLDER = "string_from_pyobj failed in converting 1st argument`folder' of {module}.cwfold to C string"


# Positional calls take each routine's own fast entry; keyword calls the generic call core.
# Both must convert alike.
STYLES = {
    "positional": lambda fn, name, value: fn(value),
    "keyword": lambda fn, name, value: fn(**{name: value}),
}
style = pytest.mark.parametrize("call_style", sorted(STYLES))


def received(probe, call):
    [(name, args)] = probe.calls()
    assert name == call
    return args


def invalid_keyword(function, name):
    """The interpreter parser's message for an unknown keyword; Python 3.13 reworded it."""
    if sys.version_info >= (3, 13):
        return f"{function}() got an unexpected keyword argument '{name}'"
    return f"'{name}' is an invalid keyword argument for {function}()"


class Indexable:
    def __index__(self):
        return 42


@pytest.mark.parametrize("value, expected", [
    (3.9, 3), (-3.9, -3), ("12", 12), (b"12", 12), ([5, 6], 5), ((7,), 7), ([[8, 9], 1], 8),
    (2 + 1j, 2), (True, 1), (np.int64(-2147483648), -2147483648), (np.array([4.7, 1.0]), 4),
    (np.float32(2.5), 2), (Indexable(), 42), (2147483647, 2147483647),
])
@style
def test_integer_argument_reaches_the_engine_converted(sim, probe, call_style, value, expected):
    STYLES[call_style](sim.batchmode, "batch", value)
    assert received(probe, "SetBatchMode") == {"batch": expected}


@pytest.mark.parametrize("value, error, message", [
    (2**31, OverflowError, "Python int too large to convert to C int"),
    (-2**31 - 1, OverflowError, "Python int too large to convert to C int"),
    (np.int64(2**40), OverflowError, "Python int too large to convert to C int"),
    (None, TypeError, BATCH),
    ([], IndexError, BATCH),
    ("x", ValueError, BATCH),
    ("3.5", ValueError, BATCH),
    (float("inf"), OverflowError, BATCH),
    (float("nan"), ValueError, BATCH),
    ({}, TypeError, BATCH),
])
@style
def test_integer_argument_failures_make_no_engine_call(sim, probe, call_style, value, error, message):
    with pytest.raises(error) as info:
        STYLES[call_style](sim.batchmode, "batch", value)
    assert type(info.value) is error and str(info.value) == message.format(module=sim.__name__)
    assert probe.calls() == []


def test_self_containing_sequence_fails_instead_of_looping(sim, probe):
    loop = []
    loop.append(loop)
    with pytest.raises(TypeError, match=r"\(batch\) can't be converted to int"):
        sim.batchmode(loop)
    assert probe.calls() == []


class Text(str):
    """A str subclass given as a text."""


class Accented:
    def __str__(self):
        return "caf\u00e9"


@pytest.mark.parametrize("value, expected", [
    (b"data", b"data"), ("data", b"data"), (Text("data"), b"data"), ("", b""), (None, b""), (b"", b""), (7, b"7"),
    (2.5, b"2.5"), (bytearray(b"ab"), b"bytearray(b'ab')"),
    ("ab\0cd", b"ab   "), (b"\0xyz", b"    "), (b"  lead  ", b"  lead  "),
    (np.array(b"abc"), b"abc"), (np.frombuffer(b"xy\0z", dtype="S1"), b"xy"),
    (b"x" * 5000, b"x" * 5000),
])
@style
def test_text_argument_reaches_the_engine_blank_filled(sim, probe, call_style, value, expected):
    STYLES[call_style](sim.cwfold, "folder", value)
    assert received(probe, "cChangeWorkFolder")["folder"] == expected


@pytest.mark.parametrize("value, error", [
    ("caf\u00e9", UnicodeError),
    (Text("caf\u00e9"), UnicodeError),
    (Accented(), UnicodeError),
    (np.arange(6, dtype=np.int8).reshape(2, 3)[:, ::2], ValueError),
])
@style
def test_text_argument_failures_make_no_engine_call(sim, probe, call_style, value, error):
    with pytest.raises(error) as info:
        STYLES[call_style](sim.cwfold, "folder", value)
    assert str(info.value) == FOLDER.format(module=sim.__name__)
    assert probe.calls() == []


@pytest.mark.parametrize("written", [
    b"", b"J", b"J1234567", b"J12345678", b"A" + b" " * 7 + b"B", b"X" + b" " * 40 + b"Y", b"A" * 48,
    b"A" * 47 + b" ", b" " * 8 + b"X", b"AB\0CD", b"AB \0CD", b"A" * 16 + b"\0", b"\0" + b"A" * 47,
])
def test_text_result_loses_its_trailing_blanks_and_ends_at_a_zero_byte(sim, probe, written):
    probe.answer("GetIdElem", ret=len(written) or 1, sid=written)
    padded = written.ljust(48, b" ")
    assert sim.getid(2, 1) == (padded.rstrip(b" ").split(b"\0")[0], len(written) or 1)


def test_text_from_an_object_whose_str_fails(sim, probe):
    class Broken:
        def __str__(self):
            raise KeyError("no text")

    with pytest.raises(KeyError) as info:
        sim.cwfold(Broken())
    assert info.value.args == (FOLDER.format(module=sim.__name__),)
    assert probe.calls() == []


@pytest.mark.parametrize("call, message", [
    (lambda sim: sim.batchmode(), "{module}.batchmode() missing required argument 'batch' (pos 1)"),
    (lambda sim: sim.batchmode(1, 2), "{module}.batchmode() takes at most 1 argument (2 given)"),
    (lambda sim: sim.batchmode(1, batch=2), "{module}.batchmode() takes at most 1 argument (2 given)"),
    (lambda sim: sim.batchmode(bat=1), "{module}.batchmode() missing required argument 'batch' (pos 1)"),
    (lambda sim: sim.inivto(1), "{module}.inivto() takes at most 0 arguments (1 given)"),
    (lambda sim: sim.inivtofld(other=1), invalid_keyword("{module}.inivtofld", "other")),
])
def test_wrong_arguments_raise_the_interpreter_parser_message(sim, probe, call, message):
    with pytest.raises(TypeError) as info:
        call(sim)
    assert str(info.value) == message.format(module=sim.__name__)
    assert probe.calls() == []


def test_keyword_and_positional_calls_agree(sim, probe):
    sim.batchmode(batch=4)
    sim.batchmode(4)
    assert probe.calls() == [("SetBatchMode", {"batch": 4})] * 2


class Name(str):
    """A keyword name of a str subclass."""


GENCMD = {"mprinc": 1, "mmodul": 2, "word": 3, "scmd": b"go", "extmode": 1}


@pytest.mark.parametrize("call", [
    lambda f: f(1, 2, 3, b"go", 1),
    lambda f: f(**GENCMD),
    lambda f: f(**dict(reversed(GENCMD.items()))),
    lambda f: f(1, 2, extmode=1, scmd=b"go", word=3),
    lambda f: f(1, mmodul=2, word=3, scmd=b"go", extmode=1),
    lambda f: f(**{"".join(list(name)): value for name, value in GENCMD.items()}),  # names not interned
    lambda f: f(**{Name(name): value for name, value in GENCMD.items()}),
], ids=["positional", "keywords", "keywords reversed", "mixed", "mixed in order", "names built at run time",
        "str subclass names"])
def test_every_way_of_naming_the_arguments_converts_alike(sim, probe, call):
    call(sim.gencmd)
    assert probe.calls() == [("CmdGen", {"mprinc": 1, "mmodul": 2, "word": 3, "scmd": b"go", "extmode": 1})]


@pytest.mark.parametrize("call", [
    lambda f: f(1, 2),
    lambda f: f(mmodul=2, mprinc=1),
    lambda f: f(1, 2, None, None, None),
    lambda f: f(1, 2, scmd=None, word=None),
], ids=["positional", "keywords", "None", "None by keyword"])
def test_absent_optional_arguments_reach_the_engine_as_zero(sim, probe, call):
    call(sim.gencmd)
    assert probe.calls() == [("CmdGen", {"mprinc": 1, "mmodul": 2, "word": 0, "scmd": b"", "extmode": 0})]


@pytest.mark.parametrize("call, message", [
    (lambda f: f(1, 2, mprinc=1), "argument for {module}.gencmd() given by name ('mprinc') and position (1)"),
    (lambda f: f(mmodul=2), "{module}.gencmd() missing required argument 'mprinc' (pos 1)"),
    (lambda f: f(1, 2, 3, 4, 5, 6), "{module}.gencmd() takes at most 5 arguments (6 given)"),
    (lambda f: f(1, 2, **{"caf\u00e9": 1}), invalid_keyword("{module}.gencmd", "caf\u00e9")),
])
def test_keyword_calls_that_are_wrong_raise_the_interpreter_parser_message(sim, probe, call, message):
    with pytest.raises(TypeError) as info:
        call(sim.gencmd)
    assert str(info.value) == message.format(module=sim.__name__)
    assert probe.calls() == []


def test_repeated_failing_calls_leak_no_references(sim, probe, code):
    code(20150610)
    tval = np.array([1.0, 2.0], dtype=np.float32)
    dval = [1.0, 2.0, 3.0]
    text = b"an identifier"
    before = sys.getrefcount(tval), sys.getrefcount(text), sys.getrefcount(dval)
    for _ in range(200):
        with pytest.raises(ValueError):
            sim.setdensity(tval, dval)
        with pytest.raises(ValueError):
            sim.addshlentry(text, [1.0, 2.0, 3.0], text)
        with pytest.raises(TypeError):
            sim.batchmode(None)
    assert (sys.getrefcount(tval), sys.getrefcount(text), sys.getrefcount(dval)) == before
    assert probe.calls() == []


@pytest.mark.parametrize("call, error, message", [
    (lambda sim: sim.setdensity([10.0, 20.0], [1.0, 2.0, 3.0, 4.0, 5.0]), ValueError,
     "{module}.{module}.setdensity: failed to create array from the 2nd argument `dval` -- 0-th dimension must be "
     "fixed to 2 but got 5"),
    (lambda sim: sim.setdensity([10.0, 20.0, 30.0], [1.0, 2.0], nbval=2), "module error",
     "(shape(tval, 0) == nbval) failed for 1st keyword nbval: setdensity:nbval=2"),
])
def test_array_failures_carry_the_module_name_and_error_object(sim, probe, code, call, error, message):
    code(20150610)
    if error == "module error":
        error = vars(sim)[f"_{sim.__name__}_error"]
    with pytest.raises(error) as info:
        call(sim)
    assert type(info.value) is error and str(info.value) == message.format(module=sim.__name__)
    assert probe.calls() == []
