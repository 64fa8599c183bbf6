"""Runs a network in our engine and in EPANET and compares them at every reporting time.

Used by the validation tests and the hydraulic and quality benchmarks (quality_runs.py adds
EPANET's quality loop). Our engine is reached through the
binding module (to load the network) and the probe (to run it and read the result store);
EPANET through tests/epanet_reference.py with its step loop EN_openH/EN_initH/EN_runH/EN_nextH.
"""
from __future__ import annotations

import contextlib
import ctypes
import re
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import epanet_reference as er  # noqa: E402

# EPANET property codes.
EN_DEMAND, EN_HEAD = 9, 10
EN_FLOW, EN_STATUS = 8, 11
JUNCTION, RESERVOIR, TANK = 0, 1, 2  # EN_getnodetype's codes
EN_DURATION, EN_REPORTSTEP, EN_REPORTSTART = 0, 5, 6
EN_FLOWUNITS = 0
# Flow units per cfs in EPANET's order of EN_FLOWUNITS codes.
FLOW_PER_CFS = [1.0, 448.831, 0.64632, 0.5382, 1.9837, 28.317, 1699.0, 2.4466, 101.94, 2446.6, 0.028317]


@dataclass
class Run:
    """Results at reporting times: arrays [step, element] in EPANET's element order."""
    times: list = field(default_factory=list)
    head: list = field(default_factory=list)
    flow: list = field(default_factory=list)
    status: list = field(default_factory=list)  # 0 closed, 1 open, 2 active valve
    demand: list = field(default_factory=list)
    node_quality: list = field(default_factory=list)
    link_quality: list = field(default_factory=list)
    seconds: float = 0.0  # wall time of the simulation itself
    code: int = 0  # our engine's status, or EPANET's last warning
    parcels: int = -1  # our quality analysis: the most water parcels held at once, -1 if not known

    def arrays(self):
        for name in ("head", "flow", "status", "demand", "node_quality", "link_quality"):
            setattr(self, name, np.array(getattr(self, name), dtype=float))
        return self


@dataclass
class Layout:
    """What the comparison needs of the network, read from EPANET."""
    node_ids: list
    link_ids: list
    link_ends: np.ndarray  # [link, 2] node positions
    node_types: np.ndarray  # JUNCTION, RESERVOIR or TANK per node
    flow_factor: float  # flow units per cfs
    si: bool
    duration: int
    report_step: int
    report_start: int

    def is_report_time(self, t: int) -> bool:
        return t >= self.report_start and (t - self.report_start) % self.report_step == 0 and t <= self.duration


def layout(path) -> Layout:
    with er.Project(path) as p:
        nn, nl = p.count(er.NODECOUNT), p.count(er.LINKCOUNT)
        ends = np.zeros((nl, 2), dtype=int)
        a, b = ctypes.c_int(), ctypes.c_int()
        for k in range(nl):
            p.call("getlinknodes", k + 1, ctypes.byref(a), ctypes.byref(b))
            ends[k] = (a.value - 1, b.value - 1)
        kind = ctypes.c_int()
        types = np.zeros(nn, dtype=int)
        for i in range(nn):
            p.call("getnodetype", i + 1, ctypes.byref(kind))
            types[i] = kind.value
        units = int(p.option_flow_units()) if hasattr(p, "option_flow_units") else _flow_units(p)
        return Layout([p.node_id(i + 1) for i in range(nn)], [p.link_id(k + 1) for k in range(nl)], ends,
                      types, FLOW_PER_CFS[units], units >= 5, p.time_param(EN_DURATION), p.time_param(EN_REPORTSTEP),
                      p.time_param(EN_REPORTSTART))


def _flow_units(p) -> int:
    value = ctypes.c_int()
    p.call("getflowunits", ctypes.byref(value))
    return value.value


def value_reader(p: er.Project, net: Layout):
    """values(getter, prop, n): one property of all n nodes or links of project `p`, as a list."""
    buffers = {n: (ctypes.c_double * n)() for n in {len(net.node_ids), len(net.link_ids)}}

    def values(getter, prop, n):
        p.call(getter, prop, buffers[n])
        return list(buffers[n])

    return values


def epanet_run(path, net: Layout) -> Run:
    """EPANET's results at reporting times."""
    run = Run()
    with er.Project(path) as p:
        nn, nl = len(net.node_ids), len(net.link_ids)
        values = value_reader(p, net)
        t, dt = ctypes.c_long(), ctypes.c_long()
        start = time.perf_counter()
        p.call("openH")
        p.call("initH", 0)
        while True:
            warning = p.call("runH", ctypes.byref(t))
            run.code = warning or run.code
            if net.is_report_time(t.value):
                run.times.append(t.value)
                run.head.append(values("getnodevalues", EN_HEAD, nn))
                run.demand.append(values("getnodevalues", EN_DEMAND, nn))
                run.flow.append(values("getlinkvalues", EN_FLOW, nl))
                run.status.append(values("getlinkvalues", EN_STATUS, nl))
            p.call("nextH", ctypes.byref(dt))
            if dt.value <= 0:
                break
        run.seconds = time.perf_counter() - start
    return run.arrays()


@contextlib.contextmanager
def loaded(path):
    """Our engine, open with the network file `path` loaded, closed afterwards; yields the probe.
    Raises RuntimeError when the engine refuses the file."""
    import _pyqulsim2025 as sim
    from pyqul import probe

    assert sim.inivto() > 0
    try:
        status = sim.cmd(f'LOAD "{Path(path).resolve()}"')
        if status != 0:
            raise RuntimeError(f"our engine did not load {path}: status {status}")
        yield probe
    finally:
        sim.closevto()


def our_run(path, net: Layout) -> Run:
    """Our engine's results at reporting times, in EPANET's element order."""
    run = Run()
    with loaded(path) as probe:
        start = time.perf_counter()
        run.code = probe.simulate()
        run.seconds = time.perf_counter() - start
        results = probe.results()
    if results is None:
        return run.arrays()
    run.parcels = results.get("parcels", -1)
    node_pos = {x: i for i, x in enumerate(results["node_ids"])}
    link_pos = {x: i for i, x in enumerate(results["link_ids"])}
    nodes = np.array([node_pos[x] for x in net.node_ids], dtype=int)
    links = np.array([link_pos[x] for x in net.link_ids], dtype=int)
    for s, t in enumerate(results["times"]):
        if not net.is_report_time(t):
            continue
        run.times.append(t)
        run.head.append(results["nodes"]["head"][s][nodes])
        run.demand.append(results["nodes"]["demand"][s][nodes])
        run.flow.append(results["links"]["flow"][s][links])
        run.status.append(results["links"]["status"][s][links])
        run.node_quality.append(results["nodes"]["quality"][s][nodes])
        run.link_quality.append(results["links"]["quality"][s][links])
    return run.arrays()


def supplied(net: Layout, status: np.ndarray, demand: np.ndarray) -> np.ndarray:
    """Nodes that tanks, reservoirs or inflow junctions reach through links not closed: the
    others sit in pockets whose heads are round-off products in both engines."""
    reached = (net.node_types != JUNCTION) | (demand < 0)
    open_ends = net.link_ends[status != 0]
    while True:
        a, b = open_ends[:, 0], open_ends[:, 1]
        grown = reached.copy()
        grown[b[reached[a]]] = True
        grown[a[reached[b]]] = True
        if (grown == reached).all():
            return reached
        reached = grown

def variant(tmp_path, path, name, options="", sections=""):
    """A copy of `path` with [OPTIONS] lines replaced (by their first word, in that section only:
    QUALITY leaves [TIMES]' QUALITY TIMESTEP alone) or added, and sections appended."""
    before, section, after = re.split(r"(?is)(\[OPTIONS\][^\[]*)", path.read_text(errors="replace"), maxsplit=1)
    for line in options.strip().splitlines():
        key = re.escape(line.split()[0])
        section = re.sub(rf"(?im)^\s*{key}\b.*$", "", section)
    section = "[OPTIONS]\n" + options + section[len("[OPTIONS]"):]
    text = re.sub(r"(?i)\[END\]", sections + "\n[END]", before + section + after, count=1)
    out = tmp_path / name
    out.write_text(text)
    return out


@dataclass
class Deviation:
    steps: int = 0
    head: float = 0.0  # largest head difference, model units
    flow_excess: float = 0.0  # largest flow difference beyond the tolerance, model units
    flow: float = 0.0  # largest flow difference
    status_mismatches: int = 0
    times_equal: bool = True


def compare(net: Layout, ours: Run, theirs: Run) -> Deviation:
    """Deviations over the reporting times both runs reached (the first len(theirs) times)."""
    d = Deviation(times_equal=ours.times == theirs.times, steps=len(theirs.times))
    flow_floor = 0.001 / 28.317 * net.flow_factor  # 0.001 L/s in the model's flow units
    for s in range(min(len(ours.times), len(theirs.times))):
        nodes = supplied(net, theirs.status[s], theirs.demand[s]) & supplied(net, ours.status[s], ours.demand[s])
        # Single-precision storage of our results allows a relative 6e-8.
        dh = np.abs(ours.head[s] - theirs.head[s]) - 6e-8 * np.abs(theirs.head[s])
        d.head = max(d.head, float(np.max(dh[nodes], initial=0.0)))
        links = nodes[net.link_ends[:, 0]] & nodes[net.link_ends[:, 1]]
        dq = np.abs(ours.flow[s] - theirs.flow[s])
        allowed = np.maximum(1e-3 * np.abs(theirs.flow[s]), flow_floor) + 6e-8 * np.abs(theirs.flow[s])
        d.flow = max(d.flow, float(np.max(dq[links], initial=0.0)))
        d.flow_excess = max(d.flow_excess, float(np.max((dq - allowed)[links], initial=0.0)))
        d.status_mismatches += int(np.sum(ours.status[s][links] != theirs.status[s][links]))
    return d


def head_tolerance(net: Layout) -> float:
    """0.01 m, or 0.03 ft."""
    return 0.01 if net.si else 0.03
