"""Mutated and generated network files, command lines and command files given to our engine.

The engine never crashes, answers every input with a status (and a message when it refuses),
keeps the model unchanged when it refuses, and saves and reloads whatever it accepts to the
same model.
"""
import itertools
from pathlib import Path

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import call_cases as cc

sim = pytest.importorskip("_pyqulsim2025")
if cc.probe_of("_pyqulsim2025") is None:
    pytest.skip("the inputs are written in our stand-in engine's formats", allow_module_level=True)

EXAMPLE = (Path(__file__).resolve().parents[2] / "examples" / "looped.inp").read_bytes()
SECTIONS = ["[TITLE]", "[JUNCTIONS]", "[RESERVOIRS]", "[TANKS]", "[PIPES]", "[PUMPS]", "[VALVES]",
            "[TAGS]", "[DEMANDS]", "[PATTERNS]", "[CURVES]", "[CONTROLS]", "[RULES]", "[ENERGY]",
            "[STATUS]", "[EMITTERS]", "[QUALITY]", "[SOURCES]", "[REACTIONS]", "[MIXING]", "[TIMES]",
            "[REPORT]", "[OPTIONS]", "[COORDINATES]", "[VERTICES]", "[LABELS]", "[BACKDROP]", "[END]",
            "[NOSUCH]", "[", "]"]
WORDS = ["J1", "J2", "J7", "R1", "T1", "P1", "P8", "PU1", "V1", "PD", "C1", "J9", "P10", "OPEN", "CLOSED",
         "CV", "PRV", "HEAD", "POWER", "PATTERN", "LINK", "NODE", "JUNCTION", "PIPE", "IF", "THEN", "AND",
         "AT", "TIME", "DURATION", "UNITS", "LPS", "0", "1", "-1", "2.5", "1e38", "1e999", "-0", "nan", "inf",
         "99999999999999999999", "0x10", "12:30", "25:99:99", ";", "\"", "\"a b\"", "", "$1", "$9",
         "\u00e9", "x" * 300]
VERBS = ["LOAD", "SAVE", "NEW", "TITLE", "ADD", "REMOVE", "SET", "SELECT", "CODE", "DEMAND", "ZONE",
         "MEASURE", "PATTERN", "CURVE", "CONTROL", "RULE", "TIME", "OPTION", "REFDATE", "VAR", "RUN",
         "BOGUS", ""]
KINDS = ["JUNCTION", "RESERVOIR", "TANK", "PIPE", "PUMP", "VALVE", "NODE", "LINK"]
ATTRIBUTES = ["DIAMETER", "LENGTH", "ROUGHNESS", "ELEVATION", "STATUS", "TAG", "SETTING", "DEMAND",
              "INITLEVEL", "MINLEVEL", "MAXLEVEL", "HEAD", "X", "Y"]

words = st.one_of(st.sampled_from(WORDS + KINDS + ATTRIBUTES), st.text(max_size=12).filter(lambda w: "/" not in w))
numbers = st.one_of(st.integers(-10**6, 10**6).map(str), st.floats().map(repr))
lines = st.lists(st.one_of(words, numbers), max_size=9).map(" ".join)
command_lines = st.tuples(st.sampled_from(VERBS), st.lists(st.one_of(words, numbers), max_size=8)).map(
    lambda parts: " ".join([parts[0], *parts[1]]))


@st.composite
def mutated_files(draw):
    """The example network with lines deleted, doubled, swapped, rewritten or cut, or raw bytes put in."""
    text = EXAMPLE.splitlines()
    for _ in range(draw(st.integers(1, 4))):
        where = draw(st.integers(0, len(text)))
        operation = draw(st.integers(0, 6))
        if operation == 0 and text:
            del text[min(where, len(text) - 1)]
        elif operation == 1 and text:
            text.insert(where, text[min(where, len(text) - 1)])
        elif operation == 2:
            text.insert(where, draw(st.one_of(lines, st.sampled_from(SECTIONS))).encode("utf-8"))
        elif operation == 3 and text:
            row = text[min(where, len(text) - 1)].split()
            if row:
                row[draw(st.integers(0, len(row) - 1))] = draw(st.one_of(words, numbers)).encode("utf-8")
                text[min(where, len(text) - 1)] = b"  ".join(row)
        elif operation == 4:
            text.insert(where, draw(st.binary(max_size=40)))
        elif operation == 5 and len(text) > 1:
            other = draw(st.integers(0, len(text) - 1))
            place = min(where, len(text) - 1)
            text[place], text[other] = text[other], text[place]
        elif operation == 6:
            joined = b"\n".join(text)
            text = joined[:draw(st.integers(0, len(joined)))].splitlines()
    return b"\n".join(text) + draw(st.sampled_from([b"\n", b"", b"\r\n", b"\x00"]))


@st.composite
def generated_files(draw):
    """Sections in any order with lines of known and unknown words."""
    parts = []
    for _ in range(draw(st.integers(0, 6))):
        parts.append(draw(st.sampled_from(SECTIONS)))
        parts += draw(st.lists(lines, max_size=5))
    return "\n".join(parts).encode("utf-8")


@pytest.fixture
def engine(tmp_path, monkeypatch):
    """Our engine open in a fresh folder with the example loaded; closed afterwards."""
    monkeypatch.chdir(tmp_path)
    (tmp_path / "example.inp").write_bytes(EXAMPLE)
    sim.closevto()
    assert sim.inivtofld(str(tmp_path)) > 0
    yield tmp_path
    sim.closevto()


_names = itertools.count()


def saved(folder: Path) -> bytes:
    """The model as the engine saves it."""
    name = f"saved{next(_names)}.inp"
    assert sim.cmd(f'SAVE "{name}"') == 0, last_error()
    return (folder / name).read_bytes()


def last_error() -> bytes:
    return sim.getvar("LAST_ERROR")[0]


def load_example():
    assert sim.cmd('LOAD "example.inp"') == 0, last_error()


def check_answer(folder: Path, status, before: bytes, what: str) -> None:
    """A status always; a refusal has a message and leaves the model; an acceptance saves and reloads."""
    assert type(status) is int, what
    if status != 0:
        assert last_error().strip(), f"{what}: status {status} without a message"
        assert saved(folder) == before, f"{what}: refused with status {status} but the model changed"
        return
    first = saved(folder)
    (folder / "accepted.inp").write_bytes(first)
    assert sim.cmd('LOAD "accepted.inp"') == 0, f"{what}: the saved model does not reload: {last_error()!r}"
    assert saved(folder) == first, f"{what}: the saved model reloads to another model"


SETTINGS = settings(max_examples=150, deadline=None, database=None, suppress_health_check=list(HealthCheck))


@SETTINGS
@given(content=st.one_of(mutated_files(), generated_files()))
def test_network_files(engine, content):
    load_example()
    before = saved(engine)
    (engine / "input.inp").write_bytes(content)
    status = sim.cmd('LOAD "input.inp"')
    check_answer(engine, status, before, f"LOAD of {content!r}")


@SETTINGS
@given(line=st.one_of(command_lines, lines, st.binary(max_size=60).filter(lambda b: b"/" not in b)))
def test_command_lines(engine, line):
    load_example()
    before = saved(engine)
    text = line.encode("utf-8") if isinstance(line, str) else line  # bytes: any character reaches the engine
    check_answer(engine, sim.cmd(text), before, f"command {line!r}")


@SETTINGS
@given(commands=st.lists(command_lines, min_size=1, max_size=6), arguments=st.lists(words, max_size=3))
def test_command_files(engine, commands, arguments):
    load_example()
    before = saved(engine)
    (engine / "input.cmd").write_text("\n".join(commands), encoding="utf-8")
    status = sim.cmdfile("input.cmd", " ".join(arguments).encode("utf-8"))
    check_answer(engine, status, before, f"command file {commands!r} with {arguments!r}")
