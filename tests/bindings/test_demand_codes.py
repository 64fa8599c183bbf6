"""Demands by code, the demand code walks and the pressure-dependent demand settings."""
from pathlib import Path

import numpy as np
import pytest

import _pyqulsim2025 as sim

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"
GATE = 20140617
BLANK18 = b" " * 18

# The per-node calls behind the version gate: the call, its engine call, the results it gives
# when the gate is closed, and an engine answer with the results it gives then.
GATED = [
    (lambda: sim.getdemandnodebycode("J2", "DOMESTIC"), "CSNodebyID", (0.0, 3),
     dict(ret=7, csm=2.5), (2.5, 7)),
    (lambda: sim.getcodedemandinit("J2"), "GetNbCsmPair", (-1, 0),
     dict(ret=99, nb=4, szcod=11), (4, 11)),
    (lambda: sim.nextcodedemand(), "GetNextCsmPair", (b"", 0.0, 0),
     dict(ret=99, scode=b"DOMESTIC", csm=1.25, length=30), (b"DOMESTIC", 1.25, 30)),
]


@pytest.mark.parametrize("call, engine_call, closed, answer, opened", GATED)
def test_per_node_calls_are_gated_on_the_build_date(probe, code, call, engine_call, closed, answer, opened):
    for date in (0, GATE - 1, -GATE):
        code(date)
        assert call() == closed
    assert probe.calls() == []
    code(GATE)
    probe.answer(engine_call, **answer)
    assert call() == opened
    assert [name for name, _ in probe.calls()] == [engine_call]


def test_per_node_calls_hand_the_engine_their_arguments_and_starting_values(probe, code):
    code(GATE)
    sim.getdemandnodebycode(b"J2 ", "DOMESTIC")
    sim.getcodedemandinit(None)
    sim.nextcodedemand()
    assert probe.calls() == [
        ("CSNodebyID", {"sid": b"J2 ", "scode": b"DOMESTIC", "csm": 0.0}),
        ("GetNbCsmPair", {"sid": b"", "nb": -1, "szcod": 0}),
        ("GetNextCsmPair", {"scode": BLANK18, "csm": 0.0, "length": 0}),
    ]


@pytest.mark.parametrize("used_only, passed", [
    (0, 0), ([], 0), (None, 0), ("", 0), (0.0, 0),
    (1, 1), ("no", 1), ([0], 1), (-2.5, 1), (np.array([3]), 1),
])
def test_getcodescount_passes_the_truth_of_its_argument(probe, used_only, passed):
    probe.answer("GetUsedCodes", ret=-1, nbc=5)
    assert sim.getcodescount(used_only) == 5
    assert probe.calls() == [("GetUsedCodes", {"used_only": passed, "nbc": 0})]


def test_getcodescount_stops_when_the_truth_test_fails(probe):
    with pytest.raises(ValueError):
        sim.getcodescount(np.array([1, 0]))
    assert probe.calls() == []


def test_code_walk_returns_the_engine_entry_with_its_own_length(probe):
    probe.answer("GetNextCodeCSMNodeCount", ret=5, code=b"ABCDEF" + b" " * 12, demand=3.5, nodecount=4, lncode=99)
    assert sim.nextcodecsmnodecount() == (b"ABCDEF", 3.5, 4, 99)
    assert probe.calls() == [
        ("GetNextCodeCSMNodeCount", {"code": BLANK18, "demand": 0.0, "nodecount": 0, "lncode": 0})]


def test_demand_pressure_returns_the_law_name_last(probe):
    probe.answer("Get_CSM_Pres", ret=8, etat=1, law=2, slaw=b"WAGNER", exponent=0.5, p0=1.5, p1=20.0,
                 fabove=1, fdepth=-3)
    assert sim.demand_pressure() == (1, 2, 0.5, 1.5, 20.0, 1, -3, b"WAGNER")
    [(name, args)] = probe.calls()
    assert name == "Get_CSM_Pres" and args["slaw"] == b" " * 16


@pytest.mark.parametrize("given, received", [
    ("C" * 20, b"C" * 18),
    ("ABCDE", b"ABCDE" + b" " * 13),
    (b"AB\0CD", b"AB" + b" " * 16),
    (None, BLANK18),
    (12, b"12" + b" " * 16),
])
def test_code_pressure_takes_a_code_of_18_characters(probe, given, received):
    probe.answer("Get_Code_CSMP_Status", ret=4, status=-7)
    assert sim.code_pressure(given) == -7
    assert probe.calls() == [("Get_Code_CSMP_Status", {"code": received, "status": 0})]


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal}`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("call, message", [
    (lambda: sim.getdemandnodebycode("\u00e9", "x"), text_message("1st argument", "sid", "getdemandnodebycode")),
    (lambda: sim.getdemandnodebycode("x", "\u00e9"), text_message("2nd argument", "scode", "getdemandnodebycode")),
    (lambda: sim.getcodedemandinit("\u00e9"), text_message("1st argument", "sid", "getcodedemandinit")),
    (lambda: sim.code_pressure("\u00e9"), text_message("1st argument", "code", "code_pressure")),
])
def test_text_conversion_failures(probe, code, call, message):
    code(GATE)
    with pytest.raises(UnicodeError) as info:
        call()
    assert str(info.value) == message
    assert probe.calls() == []


@pytest.mark.parametrize("name, lines", [
    ("nextcodedemand", ["scode,csm,length = nextcodedemand()", "scode : string(len=18)"]),
    ("getcodescount", ["nbc = getcodescount(used_only)", "used_only : input int"]),
    ("demand_pressure", ["etat,law,exponent,p0,p1,fabove,fdepth,slaw = demand_pressure()",
                         "slaw : string(len=16)"]),
    ("code_pressure", ["status = code_pressure(code)", "code : input string(len=18)"]),
])
def test_docstrings_show_the_fixed_lengths(name, lines):
    doc = getattr(sim, name).__doc__.split("\n")
    assert doc[0] == lines[0] and lines[1] in doc


def node_walk(node):
    nb, szcod = sim.getcodedemandinit(node)
    return nb, szcod, [sim.nextcodedemand() for _ in range(max(nb, 0) + 1)]


@pytest.mark.parametrize("node, nb, szcod, pairs", [
    ("J2", 2, 8, [(b"DOMESTIC", 2.5, 8), (b"INDUSTRY", 1.0, 8)]),
    ("J1", 1, 7, [(b"DEFAULT", 1.5, 7)]),
    ("J4", 0, 0, []),
    ("T1", 0, 0, []),
    ("NOWHERE", -1, 0, []),
])
def test_node_walk_lists_each_code_once_then_empty_entries(looped, node, nb, szcod, pairs):
    assert node_walk(node) == (nb, szcod, pairs + [(b"", 0.0, 0)])
    assert sim.nextcodedemand() == (b"", 0.0, 0)


def test_node_walk_sums_the_demands_of_one_code(looped, tmp_path):
    network = (EXAMPLES / "looped.inp").read_text()
    extra = "J3    0.25         ;INDUSTRY\nJ3    1.5    PD    ;DOMESTIC\n[PATTERNS]\n"
    (tmp_path / "twice.inp").write_text(network.replace("[PATTERNS]\n", extra, 1))
    assert sim.cmd(f'LOAD "{tmp_path / "twice.inp"}"') == 0
    assert node_walk("J3") == (2, 8, [(b"DOMESTIC", 4.5, 8), (b"INDUSTRY", 0.25, 8), (b"", 0.0, 0)])
    assert sim.getdemandnodebycode("J3", "DOMESTIC") == (4.5, 0)


@pytest.mark.parametrize("node, code, result", [
    ("J2", "DOMESTIC", (2.5, 0)),
    ("J2", "INDUSTRY", (1.0, 0)),
    ("J5", "INDUSTRY", (4.0, 0)),
    ("J4", "DOMESTIC", (0.0, 0)),
    ("J2", "NOCODE", (0.0, 305)),
    ("NOWHERE", "DOMESTIC", (0.0, 301)),
])
def test_demand_of_a_node_for_one_code(looped, node, code, result):
    assert sim.getdemandnodebycode(node, code) == result


def code_walk(used_only):
    nbc = sim.getcodescount(used_only)
    return [sim.nextcodecsmnodecount() for _ in range(nbc + 1)]


def test_code_walk_totals_demands_and_counts_nodes(looped):
    assert sim.cmd("CODE SPARE") == 0
    used = [(b"DEFAULT", 1.5, 1, 7), (b"DOMESTIC", pytest.approx(2.5 + 3.0 + 0.8), 3, 8),
            (b"INDUSTRY", 1.0 + 4.0, 2, 8)]
    empty = (b"", 0.0, 0, 0)
    assert code_walk(True) == used + [empty]
    assert code_walk(0) == used + [(b"SPARE", 0.0, 0, 5), empty]


def test_pressure_dependent_demand_follows_the_options(looped):
    assert sim.demand_pressure() == (0, 1, 0.5, 0.0, pytest.approx(0.1), 0, 1, b"POWER")
    assert [sim.code_pressure(c) for c in ("DOMESTIC", "DEFAULT", "NOCODE")] == [0, 0, -1]
    for option in ("DEMAND MODEL PDA", "MINIMUM PRESSURE 5", "REQUIRED PRESSURE 25", "PRESSURE EXPONENT 0.75"):
        assert sim.cmd("OPTION " + option) == 0
    assert sim.demand_pressure() == (1, 1, 0.75, 5.0, 25.0, 0, 1, b"POWER")
    assert [sim.code_pressure(c) for c in ("DOMESTIC", "DEFAULT", "NOCODE")] == [1, 1, -1]
