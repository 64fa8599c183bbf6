"""Commands, command files, generated commands, and the keywords of codes and attributes."""
import ctypes
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
LOOPED = EXAMPLES / "looped.inp"
BLANK24 = b" " * 24


@pytest.mark.parametrize("signature", [
    "addcmd(scmd)",
    "gencmd(mprinc,mmodul,word=,scmd='',extmode=)",
    "ln,sout = keyword(dict)",
    "ln,sout = modulekeyword(mprinc,mmodul)",
    "sout = attrkeyword(isym)",
    "ln,sout = attrname(isym)",
    "num = attrindex(attr)",
    "istat = commit(flg=)",
    "istat = cmd(scmd)",
    "istat = cmdfile(filename,args='')",
])
def test_module_docstring_signature(signature):
    assert "    " + signature in sim.__doc__.split("\n")


def test_gencmd_docstring_lists_kinds_and_optional_arguments():
    assert sim.gencmd.__doc__ == (
        "gencmd(mprinc,mmodul,[word,scmd,extmode])\n\nWrapper for ``gencmd``.\n\n"
        "Parameters\n----------\nmprinc : input int\nmmodul : input int\n\n"
        "Other Parameters\n----------------\nword : input int\nscmd : input string(len=-1)\nextmode : input int\n")
    assert sim.keyword.__doc__.endswith("Returns\n-------\nln : int\nsout : string(len=24)\n")
    assert sim.attrkeyword.__doc__.endswith("Returns\n-------\nsout : string(len=2)\n")


# ---------------------------------------------------------------------------------------------
# What reaches the engine


@pytest.mark.parametrize("call, expected", [
    (lambda: sim.addcmd("SET PIPE DI P1 250"), ("CmdAddForExec", {"scmd": b"SET PIPE DI P1 250"})),
    (lambda: sim.addcmd(None), ("CmdAddForExec", {"scmd": b""})),
    (lambda: sim.gencmd(1, 2), ("CmdGen", {"mprinc": 1, "mmodul": 2, "word": 0, "scmd": b"", "extmode": 0})),
    (lambda: sim.gencmd(1, 2, extmode=5), ("CmdGen", {"mprinc": 1, "mmodul": 2, "word": 0, "scmd": b"", "extmode": 1})),
    (lambda: sim.gencmd(7, 6, 19, "P1 250", True),
     ("CmdGen", {"mprinc": 7, "mmodul": 6, "word": 19, "scmd": b"P1 250", "extmode": 1})),
    (lambda: sim.gencmd(mprinc=-1, mmodul=3.9, word="12", scmd=b" a ", extmode=[]),
     ("CmdGen", {"mprinc": -1, "mmodul": 3, "word": 12, "scmd": b" a ", "extmode": 0})),
    (lambda: sim.gencmd(4, 5, None, None, None),
     ("CmdGen", {"mprinc": 4, "mmodul": 5, "word": 0, "scmd": b"", "extmode": 0})),
    (lambda: sim.keyword(21), ("cVtoKeyword", {"dict": 21, "ln": 0, "sout": BLANK24})),
    (lambda: sim.keyword(dict=-7), ("cVtoKeyword", {"dict": -7, "ln": 0, "sout": BLANK24})),
    (lambda: sim.modulekeyword(17, 2), ("cVtoModuleKW", {"mprinc": 17, "mmodul": 2, "ln": 0, "sout": BLANK24})),
    (lambda: sim.attrkeyword(19), ("GetAttr", {"isym": 19, "sout": b"  "})),
    (lambda: sim.attrname(isym=40), ("GetAttrLongName", {"isym": 40, "ln": 0, "sout": BLANK24})),
    (lambda: sim.attrindex("Di"), ("GetIndexAttr", {"attr": b"Di"})),
    (lambda: sim.attrindex("x" * 300), ("GetIndexAttr", {"attr": b"x" * 300})),
    (lambda: sim.commit(), ("CmdCommit", {"flg": 0})),
    (lambda: sim.commit(None), ("CmdCommit", {"flg": 0})),
    (lambda: sim.commit(True), ("CmdCommit", {"flg": 1})),
    (lambda: sim.commit(-3), ("CmdCommit", {"flg": 1})),
    (lambda: sim.commit([]), ("CmdCommit", {"flg": 0})),
    (lambda: sim.commit(flg="x"), ("CmdCommit", {"flg": 1})),
    (lambda: sim.cmd(b""), ("CmdExec", {"scmd": b""})),
    (lambda: sim.cmd(None), ("CmdExec", {"scmd": b""})),
    (lambda: sim.cmd("LOAD " + "n" * 1000), ("CmdExec", {"scmd": b"LOAD " + b"n" * 1000})),
    (lambda: sim.cmdfile("run.cmd"), ("ReadExecCmdFile", {"filename": b"run.cmd", "args": b""})),
    (lambda: sim.cmdfile("run.cmd", None), ("ReadExecCmdFile", {"filename": b"run.cmd", "args": b""})),
    (lambda: sim.cmdfile(b"run.cmd", args='a "b c"'),
     ("ReadExecCmdFile", {"filename": b"run.cmd", "args": b'a "b c"'})),
])
def test_engine_receives_the_arguments(probe, call, expected):
    probe.answer(expected[0])  # the engine only records: no command runs
    call()
    assert probe.calls() == [expected]


@pytest.mark.parametrize("call, engine_call", [
    (lambda: sim.commit(), "CmdCommit"),
    (lambda: sim.cmd("NEW"), "CmdExec"),
    (lambda: sim.cmdfile("f", "a"), "ReadExecCmdFile"),
])
@pytest.mark.parametrize("status", [0, -1, 503, -2147483648])
def test_statuses_pass_unchanged(probe, call, engine_call, status):
    probe.answer(engine_call, ret=status)
    assert call() == status


@pytest.mark.parametrize("call, engine_call", [
    (lambda: sim.addcmd("NEW"), "CmdAddForExec"),
    (lambda: sim.gencmd(3, 0), "CmdGen"),
])
def test_queue_and_generate_report_nothing(probe, call, engine_call):
    probe.answer(engine_call, ret=501)
    assert call() is None
    assert [name for name, _ in probe.calls()] == [engine_call]


@pytest.mark.parametrize("function, engine_call, args", [
    (sim.keyword, "cVtoKeyword", (1,)),
    (sim.modulekeyword, "cVtoModuleKW", (17, 1)),
    (sim.attrname, "GetAttrLongName", (1,)),
])
@pytest.mark.parametrize("ln, written, expected", [
    (10, b"LOADFILE10", b"LOADFILE10"),        # the engine's text, its length as written
    (99, b"LOAD", b"LOAD"),                    # a length that differs from the text is passed on
    (-4, b"", b""),                            # nothing written: blank, so b''
    (0, b"  LEAD", b"  LEAD"),                 # leading blanks stay
    (24, b"K" * 24, b"K" * 24),                # a full buffer
    (3, b"AB\0CD", b"AB"),                     # a zero byte ends the text
])
def test_keyword_results_as_the_engine_wrote_them(probe, function, engine_call, args, ln, written, expected):
    probe.answer(engine_call, ret=-1, ln=ln, sout=written)
    assert function(*args) == (ln, expected)


def test_keyword_length_is_zero_when_the_engine_does_not_write_it(probe):
    probe.answer("cVtoKeyword", ret=5, sout=b"RUN")
    assert sim.keyword(21) == (0, b"RUN")


@pytest.mark.parametrize("written, expected", [(b"DIAMETER", b"DI"), (b"Q", b"Q"), (b"", b""), (b" Z", b" Z")])
def test_attrkeyword_returns_at_most_two_characters(probe, written, expected):
    probe.answer("GetAttr", ret=7, sout=written)
    assert sim.attrkeyword(19) == expected


@pytest.mark.parametrize("returned, index", [
    (19, 19), (0, 0), (0xFFFF, -1), (0x8000, -32768), (0x7FFF, 32767), (-2, -2),
])
def test_attrindex_sign_extends_the_16_bit_index(probe, returned, index):
    probe.answer("GetIndexAttr", ret=returned)
    assert sim.attrindex("DI") == index


# ---------------------------------------------------------------------------------------------
# Conversion failures: the message, its type, and no engine call


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal}`{name}' of _pyqulsim2025.{function} to C string"


def int_message(function, ordinal, name):
    return f"_pyqulsim2025.{function}() {ordinal} ({name}) can't be converted to int"


@pytest.mark.parametrize("call, error, message", [
    (lambda: sim.addcmd("\u00e9"), UnicodeError, text_message("1st argument", "scmd", "addcmd")),
    (lambda: sim.gencmd("x", 2), ValueError, int_message("gencmd", "1st argument", "mprinc")),
    (lambda: sim.gencmd(1, None), TypeError, int_message("gencmd", "2nd argument", "mmodul")),
    (lambda: sim.gencmd(1, 2, word="x"), ValueError, int_message("gencmd", "1st keyword", "word")),
    (lambda: sim.gencmd(1, 2, scmd="\u00e9"), UnicodeError, text_message("2nd keyword", "scmd", "gencmd")),
    (lambda: sim.gencmd("x", "y", "z", "\u00e9"), ValueError, int_message("gencmd", "1st argument", "mprinc")),
    (lambda: sim.gencmd(1, 2, "z", "\u00e9"), ValueError, int_message("gencmd", "1st keyword", "word")),
    (lambda: sim.keyword("x"), ValueError, int_message("keyword", "1st argument", "dict")),
    (lambda: sim.keyword(2 ** 31), OverflowError, "Python int too large to convert to C int"),
    (lambda: sim.modulekeyword("x", 1), ValueError, int_message("modulekeyword", "1st argument", "mprinc")),
    (lambda: sim.modulekeyword(1, []), IndexError, int_message("modulekeyword", "2nd argument", "mmodul")),
    (lambda: sim.attrkeyword(None), TypeError, int_message("attrkeyword", "1st argument", "isym")),
    (lambda: sim.attrname("x"), ValueError, int_message("attrname", "1st argument", "isym")),
    (lambda: sim.attrindex("\u00e9"), UnicodeError, text_message("1st argument", "attr", "attrindex")),
    (lambda: sim.cmd("\u00e9"), UnicodeError, text_message("1st argument", "scmd", "cmd")),
    (lambda: sim.cmdfile("\u00e9"), UnicodeError, text_message("1st argument", "filename", "cmdfile")),
    (lambda: sim.cmdfile("f", "\u00e9"), UnicodeError, text_message("1st keyword", "args", "cmdfile")),
    (lambda: sim.cmdfile("\u00e9", "\u00e9"), UnicodeError, text_message("1st argument", "filename", "cmdfile")),
])
def test_argument_failures(probe, call, error, message):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == message
    assert probe.calls() == []


def test_gencmd_tests_its_flag_before_its_text(probe):
    # Conversion order mprinc, mmodul, word, extmode, scmd: the flag's failure comes first.
    with pytest.raises(ValueError, match="truth value of an array"):
        sim.gencmd(1, 2, 0, "\u00e9", np.array([1, 1]))
    with pytest.raises(ValueError, match="truth value of an array"):
        sim.commit(np.array([1, 0]))
    assert probe.calls() == []


@pytest.mark.parametrize("call", [
    lambda: sim.gencmd(1),
    lambda: sim.keyword(),
    lambda: sim.commit(1, 2),
    lambda: sim.cmdfile("f", extra=1),
])
def test_argument_count_and_names_are_checked_by_the_parser(probe, call):
    with pytest.raises(TypeError, match=r"_pyqulsim2025\.(gencmd|keyword|commit|cmdfile)"):
        call()
    assert probe.calls() == []


# ---------------------------------------------------------------------------------------------
# Our engine


COMMAND_WORDS = ["LOAD", "SAVE", "NEW", "TITLE", "ADD", "REMOVE", "SET", "SELECT", "CODE", "DEMAND", "ZONE",
                 "MEASURE", "PATTERN", "CURVE", "CONTROL", "RULE", "TIME", "OPTION", "REFDATE", "VAR", "RUN"]


def test_keyword_of_every_main_command_code():
    assert [sim.keyword(k) for k in range(1, 22)] == [(len(w), w.encode()) for w in COMMAND_WORDS]
    assert sim.keyword(0) == (0, b"") and sim.keyword(22) == (0, b"")


@pytest.mark.parametrize("main, module, word", [
    (5, 3, b"TANK"), (5, 8, b"VALVE"), (5, 2, b""), (5, 1, b""),
    (7, 1, b"LINK"), (8, 6, b"PIPE"), (12, 2, b"NODE"),
    (6, 20, b"CONTROL"), (6, 27, b"MEASURE"), (6, 28, b""), (6, 4, b"RESERVOIR"),
    (17, 2, b"HYDRAULIC TIMESTEP"), (17, 10, b"STATISTIC"), (17, 11, b""),
    (18, 7, b"SPECIFIC GRAVITY"), (18, 24, b"DAMPLIMIT"), (18, 25, b"PRESSURE"), (18, 31, b""),
    (1, 1, b""), (0, 0, b""), (22, 1, b""),
])
def test_module_keywords(main, module, word):
    assert sim.modulekeyword(main, module) == (len(word), word)


def test_attribute_keywords_names_and_indices_agree():
    for index in range(1, 41):
        short = sim.attrkeyword(index)
        ln, name = sim.attrname(index)
        assert 1 <= len(short) <= 2 and ln == len(name) > 0
        for spelling in (short, name, name.lower(), b" " + short.lower() + b" "):
            assert sim.attrindex(spelling) == index
    assert (sim.attrkeyword(19), sim.attrname(19)) == (b"DI", (8, b"DIAMETER"))
    for unknown in (0, 41, -1):
        assert sim.attrkeyword(unknown) == b"" and sim.attrname(unknown) == (0, b"")
    assert [sim.attrindex(name) for name in ("", "nope", "DIAMETERS", "D" * 5000)] == [0, 0, 0, 0]


@pytest.mark.parametrize("command, status", [
    ("SET PIPE DIAMETER P1 250", 0),
    ("", 0),
    ("; only a comment", 0),
    ("FROB", 501),
    ("LOAD missing.inp", 101),
    ("SET PIPE DIAMETER P1 -5", 210),
    ("SET PIPE DIAMETER NOPE 5", 302),
    ("SET PIPE NOPE P1 5", 402),
    ("VAR VERSION 2", 504),
])
def test_cmd_returns_the_command_status(net, command, status):
    assert sim.cmd(command) == status
    assert sim.getvar("LAST_STATUS") == (str(status).encode(), len(str(status)))
    assert (sim.getvar("LAST_ERROR")[1] == 0) == (status == 0)
    assert sim.branchattr("P1", "DI") == (250.0 if command.endswith("P1 250") else 200.0)


@pytest.mark.parametrize("flag, status, diameter", [(0, 302, 200.0), (None, 302, 200.0), (1, 302, 250.0)])
def test_commit_runs_the_queue_as_one_transaction_or_each_on_its_own(net, flag, status, diameter):
    sim.addcmd("SET PIPE DIAMETER P1 250")
    sim.addcmd("SET PIPE DIAMETER NOPE 1")
    assert sim.getvar("QUEUE_LENGTH") == (b"2", 1)
    assert sim.branchattr("P1", "DI") == 200.0  # queued, not yet run
    assert sim.commit(flag) == status
    assert sim.branchattr("P1", "DI") == diameter
    assert sim.getvar("QUEUE_LENGTH") == (b"0", 1)
    assert sim.getvar("LAST_ERROR")[0].startswith(b"queued command 2: unknown link")


def test_gencmd_runs_or_queues_the_generated_command(net):
    sim.gencmd(7, 6, 19, "P1 250", 1)               # SET PIPE DI P1 250, at once
    assert sim.branchattr("P1", "DIAMETER") == 250.0
    sim.gencmd(7, 6, 21, scmd="P2 0.75")            # queued: extmode absent
    assert sim.branchattr("P2", "K") == 0.0
    assert sim.commit() == 0 and sim.branchattr("P2", "K") == 0.75
    sim.gencmd(4, extmode=True, mmodul=0, scmd="Renamed")
    assert sim.getvar("TITLE") == (b"Renamed", 7)
    sim.gencmd(7, 99, 19, "P1 100", 1)              # no module 99 of SET
    assert sim.getvar("LAST_STATUS") == (b"505", 3)
    assert sim.branchattr("P1", "DI") == 250.0


def test_cmdfile_runs_a_command_file_with_its_arguments(net):
    script = str(EXAMPLES / "looped_measures.cmd")
    assert sim.cmdfile(script) == 502                 # $1 not given: nothing changes
    assert sim.refdate() == (b"", 0)
    assert sim.cmdfile(script, f'"{LOOPED}"') == 0
    assert sim.refdate() == (b"2024-03-01 06:00:00", 19)
    assert sim.strattr(2, "J5", "ZONE") == (b"NORTH", 5)
    assert sim.cmdfile("missing.cmd", "x") == 101


def test_cmdfile_names_are_taken_in_the_working_folder(net):
    (net / "edit.cmd").write_text("SET PIPE DIAMETER $1 $2\nTITLE $*\n")
    assert sim.cmdfile("edit.cmd", "P3 175") == 0
    assert sim.branchattr("P3", "DI") == 175.0
    assert sim.getvar("TITLE") == (b"P3 175", 6)


# ---------------------------------------------------------------------------------------------
# Our engine writes keyword texts only within the length it is given


@pytest.fixture
def lib(probe):
    return probe.library()


@pytest.mark.parametrize("name, codes, word", [
    ("cVtoKeyword", (17,), b"TIME"),
    ("cVtoModuleKW", (17, 2), b"HYDRAULIC TIMESTEP"),
    ("GetAttrLongName", (19,), b"DIAMETER"),
    ("GetAttr", (19,), b"DI"),
])
@pytest.mark.parametrize("length", [0, 1, 3, 30])
def test_engine_keyword_texts_stay_within_the_length_passed(lib, name, codes, word, length):
    buffer = ctypes.create_string_buffer(b"#" * 40)
    ln = ctypes.c_int(-9)
    args = [ctypes.byref(ctypes.c_int(c)) for c in codes] + ([] if name == "GetAttr" else [ctypes.byref(ln)])
    assert getattr(lib, name)(*args, buffer, ctypes.c_int(length)) == 0
    assert buffer.raw[:length] == word[:length].ljust(length) and buffer.raw[length:40] == b"#" * (40 - length)
    if name != "GetAttr":
        assert ln.value == len(word)  # the whole length, also when the text was cut


def test_engine_answers_unknown_codes_with_blanks_and_a_status(lib):
    buffer = ctypes.create_string_buffer(b"#" * 8)
    ln = ctypes.c_int(-9)
    assert lib.cVtoKeyword(ctypes.byref(ctypes.c_int(0)), ctypes.byref(ln), buffer, 8) == 505
    assert (ln.value, buffer.raw[:8]) == (0, b" " * 8)
    assert lib.GetAttr(ctypes.byref(ctypes.c_int(41)), buffer, 8) == 402
    assert lib.cVtoKeyword(ctypes.byref(ctypes.c_int(1)), None, buffer, 8) == 903
