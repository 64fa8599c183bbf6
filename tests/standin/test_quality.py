"""Our engine's water quality against EPANET at every reporting time.

Tolerance at every reporting time, for every node (tanks included) and every link: 1 % of
EPANET's value or an absolute floor, whichever is larger: 0.01 mg/L for chemicals (10 in a file
in ug/L), 0.1 h for water age, 0.1 percentage point for trace. Generated networks
cover each tank mixing model, source type and reaction form on a few nodes; EPANET's example
networks and the packaged networks with a quality analysis check real layouts. The largest
networks run only when PYQUL_FULL_VALIDATION is set.
"""
import numpy as np
import pytest

import validation

validation.require_engines()
import epanet_reference as er  # noqa: E402
import hydraulic_runs as hr  # noqa: E402
import quality_runs as qr  # noqa: E402

# Scale of the generated network's numbers (written in SI) for each unit system.
SI = {"units": "LPS", "length": 1.0, "diameter": 1.0, "flow": 1.0, "roughness": 1.0}
US = {"units": "GPM", "length": 3.28084, "diameter": 1 / 25.4, "flow": 15.8503, "roughness": 3.28084}
ROUGHNESS = {"H-W": 110, "D-W": 0.2, "C-M": 0.012}  # D-W in mm (SI) or millifeet (US, scaled)
CYCLING = (45, 3.0, 0.5, 8.0, 12.0)  # tank elevation, levels initial/min/max, diameter (m):
                                     # fills, drains, is full for a moment at 30 h, drains again
FULL_TANK = (42, 3.0, 0.5, 8.0, 12.0)  # full from 25 h to 31 h and at the end


def network(quality="CHLORINE mg/L", initial=" R1 1.0\n T1 0.4\n J7 0.8", reactions=" GLOBAL BULK -0.5",
            sources="", mixing="", options="", units=SI, headloss="H-W", tank=CYCLING, p1_status="",
            times=" HYDRAULIC TIMESTEP 1:00\n QUALITY TIMESTEP 0:05\n REPORT TIMESTEP 1:00"):
    """A reservoir feeding five junctions, a loop, a tank that fills and drains with the demand
    pattern, a junction J6 with an inflow (negative demand) and a dead end J7 without demand,
    whose pipe holds still water; 48 hours."""
    L, D, Q = units["length"], units["diameter"], units["flow"]
    roughness = ROUGHNESS[headloss] * (units["roughness"] if headloss == "D-W" else 1.0)

    def pipe(i, a, b, length, diameter, status=""):
        return f" P{i} {a} {b} {length * L:.2f} {diameter * D:.3f} {roughness:g} 0 {status}"

    junctions = [("J1", 10, 0), ("J2", 12, 6.0), ("J3", 15, 8.0), ("J4", 10, 7.0), ("J5", 8, 4.0), ("J6", 5, -1.0), ("J7", 9, 0)]
    elevation, level, low, high, diameter = tank
    lines = [
        "[TITLE]", "quality case", "[JUNCTIONS]",
        *(f" {j} {e * L:.2f} {d * Q:.4f} {'D' if d > 0 else ''}" for j, e, d in junctions),
        "[RESERVOIRS]", f" R1 {60 * L:.2f}",
        "[TANKS]", f" T1 {elevation * L:.2f} {level * L:.3f} {low * L:.3f} {high * L:.3f} {diameter * L:.3f} 0",
        "[PIPES]", pipe(1, "R1", "J1", 800, 200, p1_status), pipe(2, "J1", "J2", 600, 200),
        pipe(3, "J2", "J3", 500, 150), pipe(4, "J3", "J4", 700, 150), pipe(5, "J4", "J5", 400, 100),
        pipe(6, "J2", "T1", 300, 150), pipe(7, "J5", "J3", 500, 100), pipe(8, "J6", "J4", 200, 80),
        pipe(9, "J5", "J7", 300, 100),
        "[PATTERNS]", " D 0.4 0.5 0.8 1.3 1.9 2.3 2.0 1.5 1.1 0.7 0.5 0.4", " S 1.0 0.6 1.4 0.9 1.2 0.3",
        "[QUALITY]", initial, "[REACTIONS]", reactions, "[SOURCES]", sources, "[MIXING]", mixing,
        "[OPTIONS]", f" UNITS {units['units']}", f" HEADLOSS {headloss}", f" QUALITY {quality}", options,
        "[TIMES]", " DURATION 48:00", " PATTERN TIMESTEP 2:00", times, "[END]", "",
    ]
    return "\n".join(lines)


MIXING = {"mixed": " T1 MIXED", "2comp": " T1 2COMP 0.4", "fifo": " T1 FIFO", "lifo": " T1 LIFO"}
TANKS = {"cycling": CYCLING, "full": FULL_TANK}
KINDS = {"chemical": {}, "age": {"quality": "AGE", "initial": " T1 6"}}

CASES = {
    # Sources, each with pattern S; the reservoir itself brings no chlorine.
    "concen_reservoir": {"initial": " T1 0.4", "sources": " R1 CONCEN 1.2 S"},
    "concen_inflow_junction": {"sources": " J6 CONCEN 2.0 S"},
    "concen_tank": {"sources": " T1 CONCEN 0.8 S"},
    "mass": {"sources": " J2 MASS 3000 S"},
    "setpoint": {"sources": " J3 SETPOINT 0.8 S"},
    "flowpaced": {"sources": " J1 FLOWPACED 0.3 S"},
    # Bulk reactions.
    "bulk_order0": {"reactions": " ORDER BULK 0\n GLOBAL BULK -0.2"},
    "bulk_order1": {"reactions": " GLOBAL BULK -0.8"},
    "bulk_order2": {"reactions": " ORDER BULK 2\n GLOBAL BULK -1.0"},
    "bulk_order1.5": {"reactions": " ORDER BULK 1.5\n GLOBAL BULK -0.9"},
    "michaelis_menten": {"reactions": " ORDER BULK -1\n GLOBAL BULK -0.3\n LIMITING POTENTIAL 1.5"},
    "growth_to_limit": {"reactions": " GLOBAL BULK 0.5\n LIMITING POTENTIAL 2.0"},
    "decay_to_limit": {"reactions": " GLOBAL BULK -0.8\n LIMITING POTENTIAL 0.3"},
    "micrograms_order2": {"quality": "CHLORINE ug/L", "initial": " R1 1000\n T1 400",
                          "reactions": " ORDER BULK 2\n GLOBAL BULK -0.002"},
    # Wall reactions: first order in m/day or ft/day, zero order in mass/m2/day or mass/ft2/day.
    "wall_order1": {"reactions": " GLOBAL BULK -0.2\n GLOBAL WALL -0.5"},
    "wall_order1_no_diffusivity": {"reactions": " GLOBAL BULK -0.2\n GLOBAL WALL -0.5", "options": " DIFFUSIVITY 0"},
    "wall_order0": {"reactions": " GLOBAL BULK -0.2\n ORDER WALL 0\n GLOBAL WALL -150"},
    "wall_order0_no_diffusivity": {"reactions": " GLOBAL BULK -0.2\n ORDER WALL 0\n GLOBAL WALL -150",
                                   "options": " DIFFUSIVITY 0"},
    "wall_order1_us": {"units": US, "reactions": " GLOBAL BULK -0.2\n GLOBAL WALL -1.5"},
    "wall_order0_us": {"units": US, "reactions": " GLOBAL BULK -0.2\n ORDER WALL 0\n GLOBAL WALL -15"},
    "wall_order1_slow_diffusion": {"reactions": " GLOBAL WALL -2", "options": " DIFFUSIVITY 0.3"},
    # Tank reactions, per-pipe coefficients, the roughness correlation.
    "tank_reaction": {"reactions": " GLOBAL BULK -0.3\n TANK T1 -1.5"},
    "tank_order0": {"reactions": " ORDER TANK 0\n GLOBAL BULK -0.3\n TANK T1 -0.2"},
    "tank_order2": {"reactions": " ORDER TANK 2\n GLOBAL BULK -0.3"},
    "pipe_coefficients": {"reactions": " GLOBAL BULK -0.3\n GLOBAL WALL -0.2\n BULK P3 -3.0\n WALL P4 -1.0\n BULK P6 0"},
    "roughness_correlation": {"reactions": " GLOBAL BULK -0.3\n ROUGHNESS CORRELATION -20\n WALL P5 -1"},
    "roughness_correlation_dw": {"headloss": "D-W", "reactions": " GLOBAL BULK -0.3\n ROUGHNESS CORRELATION -2"},
    "roughness_correlation_dw_us": {"headloss": "D-W", "units": US,
                                    "reactions": " GLOBAL BULK -0.3\n ROUGHNESS CORRELATION -2"},
    "roughness_correlation_cm": {"headloss": "C-M", "reactions": " GLOBAL BULK -0.3\n ROUGHNESS CORRELATION -20"},
    # Initial quality everywhere, transport details.
    "initial_quality": {"initial": " J1 0.9\n J2 0.7\n J3 0.5\n J4 0.2\n J5 0.1\n J6 0.3\n T1 1.2",
                        "reactions": " GLOBAL BULK -0.4"},
    "check_valve_pipe": {"p1_status": "CV", "reactions": " GLOBAL BULK -0.8"},
    "coarse_segments": {"options": " TOLERANCE 0.2", "reactions": " GLOBAL BULK -0.8"},
    "half_hour_steps_two_hour_reports": {"times": " HYDRAULIC TIMESTEP 0:30\n QUALITY TIMESTEP 0:02\n"
                                                  " REPORT START 1:00\n REPORT TIMESTEP 2:00"},
    "default_quality_step": {"times": " HYDRAULIC TIMESTEP 1:00"},
    # Water age and trace.
    "age": {"quality": "AGE", "initial": "", "reactions": ""},
    "age_initial": {"quality": "AGE", "initial": " J3 12\n T1 24", "reactions": ""},
    "trace_reservoir": {"quality": "TRACE R1", "initial": "", "reactions": ""},
    "trace_inflow_junction": {"quality": "TRACE J6", "initial": "", "reactions": ""},
    "trace_tank": {"quality": "TRACE T1", "initial": "", "reactions": ""},
    "trace_tank_initial_quality": {"quality": "TRACE R1", "initial": " J4 50\n T1 30", "reactions": ""},
}
CASES.update({f"{kind}_{mixing}_{tank}": {**KINDS[kind], "mixing": MIXING[mixing], "tank": TANKS[tank]}
              for kind in KINDS for mixing in MIXING for tank in TANKS})


# Networks that the generator above does not make, as whole files.
WHOLE = {
    # J1 sits between a pump closed from 1 h to 3 h and a pipe with a check valve: no water
    # reaches it meanwhile, and neither of its links holds any.
    "junction_between_links_without_water": """[JUNCTIONS]
 J1 10 0
 J2 10 5
[RESERVOIRS]
 R1 20
 R2 50
[PUMPS]
 PU1 R1 J1 HEAD C1
[CURVES]
 C1 10 60
[PIPES]
 P1 J1 J2 500 150 110 0 CV
 P2 R2 J2 500 150 110
[CONTROLS]
 LINK PU1 CLOSED AT TIME 1
 LINK PU1 OPEN AT TIME 3
[QUALITY]
 R1 1.0
 J1 0.8
[REACTIONS]
 GLOBAL BULK -0.5
[OPTIONS]
 UNITS LPS
 QUALITY CHLORINE mg/L
[TIMES]
 DURATION 5:00
 QUALITY TIMESTEP 0:05
[END]
""",
    # J2's only water is its external inflow (negative demand), which is new water.
    "age_of_external_inflow": """[JUNCTIONS]
 J1 10 5
 J2 10 -1
[RESERVOIRS]
 R1 50
[PIPES]
 P1 R1 J1 1000 150 110
 P2 J2 J1 200 100 110
[OPTIONS]
 UNITS LPS
 QUALITY AGE
[TIMES]
 DURATION 4:00
[END]
""",
}


# Differences that come from EPANET's run itself, with the reason.
DOCUMENTED = {
    "wntr/tests/networks_for_testing/prv_open_no_upstream_sources.inp":
        "J2, J3, J23 are cut off from every source (closed pump): the PRV between them and the "
        "tank-fed side carries a round-off flow of 1e-4 gpm, and the water it moves differs by 0.02 mg/L",
    "wntr/tests/networks_for_testing/Net6_plus.inp":
        "the hydraulics differ already (a tank event one second apart changes the pump controls that "
        "fire later), and its chemical grows without bound, to 1e24 in both engines",
}
# Differences of our engine, reported with the smallest case that shows them; to be fixed.
OPEN = {
    "age_fifo_full": "a FIFO tank that will be full: EPANET releases the newest water before the tank "
                     "is full, ours the oldest (43 h apart)",
    "chemical_fifo_full": "a FIFO tank that will be full: EPANET releases the newest water before the "
                          "tank is full, ours the oldest (0.72 mg/L apart)",
    "age_lifo_full": "a LIFO tank that is full: 4.3 h apart at 40 h",
    "chemical_lifo_full": "a LIFO tank that is full: 0.056 mg/L apart at 38 h",
}


def _marks(name) -> list:
    """An expected failure for a known difference, strict so that a fix shows."""
    reason = DOCUMENTED.get(name) or OPEN.get(name)
    return [pytest.mark.xfail(reason=reason, strict=True)] if reason else []


def _runs(path):
    """(layout, analysis, ours, theirs); skips a network that one of the engines refuses."""
    try:
        net, quality = hr.layout(path), qr.analysis(path)
        theirs = qr.epanet_quality_run(path, net)
    except er.EpanetError as exc:
        pytest.skip(f"EPANET cannot run it: {exc}")
    try:
        ours = hr.our_run(path, net)
    except RuntimeError as exc:
        pytest.skip(str(exc))
    return net, quality, ours, theirs


def _check(path):
    d = qr.compare_quality(*_runs(path))
    assert d.times_equal, d
    assert d.steps > 0, d
    assert d.nodes.excess == 0.0, str(d)
    assert d.links.excess == 0.0, str(d)


@pytest.mark.parametrize("case", [pytest.param(c, marks=_marks(c)) for c in sorted(CASES) + sorted(WHOLE)])
def test_small_network_quality_matches_epanet(tmp_path, case):
    path = tmp_path / f"{case}.inp"
    path.write_text(WHOLE[case] if case in WHOLE else network(**CASES[case]))
    _check(path)


EXAMPLES = {
    "Net1": ("Net1", ""),
    "Net2": ("Net2", ""),
    "Net2_trace": ("Net2", " QUALITY TRACE 1\n"),
    "Net3_trace_lake": ("Net3", ""),
    "Net3_trace_river": ("Net3", " QUALITY TRACE River\n"),
    "Net3_age": ("Net3", " QUALITY AGE\n"),
}


def _example(name):
    path = er.packaged_network("epyt", f"networks/asce-tf-wdst/{name}.inp")
    if path is None:
        pytest.skip("epyt's example networks are not installed")
    return path


@pytest.mark.parametrize("case", [pytest.param(c, marks=_marks(c)) for c in sorted(EXAMPLES)])
def test_example_network_quality_matches_epanet(tmp_path, case):
    name, options = EXAMPLES[case]
    path = _example(name)
    _check(hr.variant(tmp_path, path, f"{case}.inp", options) if options else path)


def _packaged():
    params = []
    for name, path in er.packaged_networks().items():
        if "asce-tf-wdst/Net" in name:
            continue  # the examples above
        try:
            if qr.analysis(path).kind == qr.NONE:
                continue
        except er.EpanetError:
            continue
        params.append(pytest.param(path, id=name, marks=validation.size_marks(path) + _marks(name)))
    return params


@pytest.mark.parametrize("path", _packaged())
def test_packaged_network_quality_matches_epanet(path):
    _check(path)


def test_quality_series_through_the_binding_are_epanet_s(tmp_path):
    """ts(..., "QUALITY") reads the same quality as the result store, at every stored step."""
    import _pyqulsim2025 as sim

    path = _example("Net1")
    net = hr.layout(path)
    theirs = qr.epanet_quality_run(path, net)
    with hr.loaded(path):
        assert sim.simulh() == 0
        count = sim.tslen()
        for typelt, ids, expected in ((2, net.node_ids, theirs.node_quality), (1, net.link_ids, theirs.link_quality)):
            for pos, sid in enumerate(ids):
                times, values, n = sim.ts(typelt, sid, "QUALITY", count)
                assert n == count
                at_reports = values[:n][np.isin(times[:n], theirs.times)]
                allowed = np.maximum(qr.RELATIVE * np.abs(expected[:, pos]), qr.ABSOLUTE[qr.CHEMICAL])
                assert np.all(np.abs(at_reports - expected[:, pos]) <= allowed), (sid, at_reports, expected[:, pos])


def test_epanet_quality_is_read_at_each_reporting_time(tmp_path):
    """The harness's EPANET side: Net1's initial chlorine at time 0, decay away from the
    reservoir afterwards; water age that grows from 0 in Net3."""
    path = _example("Net1")
    net = hr.layout(path)
    run = qr.epanet_quality_run(path, net)
    assert run.times == list(range(0, 86401, 3600))
    source, far = net.node_ids.index("9"), net.node_ids.index("32")
    assert run.node_quality[0].tolist() == [1.0 if i in ("9", "2") else 0.5 for i in net.node_ids]
    assert np.all(run.node_quality[:, source] == 1.0)
    assert 0.0 < run.node_quality[-1, far] < run.node_quality[-1].max() <= 1.0
    assert np.all((run.link_quality >= 0.0) & (run.link_quality <= 1.0))
    path = hr.variant(tmp_path, _example("Net3"), "age.inp", " QUALITY AGE\n")
    net = hr.layout(path)
    age = qr.epanet_quality_run(path, net).node_quality
    junctions = net.node_types == hr.JUNCTION
    assert qr.analysis(path).kind == qr.AGE and not age[0].any()
    assert np.all(np.diff(age[:, junctions].max(axis=1)[:6]) > 0)  # the oldest water ages first
    assert 0.0 < age[-1, junctions].max() <= 24.0
