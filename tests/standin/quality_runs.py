"""Water quality of a network in EPANET at every reporting time, and its comparison with ours.

EPANET solves the hydraulics first (EN_solveH, which keeps them in its scratch file) and then
runs its own quality loop EN_openQ/EN_initQ/EN_runQ/EN_nextQ over them; our quality comes from
the result store's quality columns, read by hydraulic_runs.our_run at the same reporting times.
"""
from __future__ import annotations

import ctypes
import time
from dataclasses import dataclass

import numpy as np

import hydraulic_runs as hr
from hydraulic_runs import er

# EPANET property codes and quality kinds.
EN_QUALITY, EN_LINKQUAL = 12, 14
NONE, CHEMICAL, AGE, TRACE = range(4)
KIND_NAMES = {NONE: "none", CHEMICAL: "chemical", AGE: "age", TRACE: "trace"}

# Absolute floor of the tolerance per kind: 0.01 mg/L (converted to the file's mass units),
# 0.1 hour, 0.1 percentage point. The relative part is the same for all kinds.
ABSOLUTE = {NONE: 0.0, CHEMICAL: 0.01, AGE: 0.1, TRACE: 0.1}
PER_MG = {"mg/L": 1.0, "ug/L": 1000.0}
RELATIVE = 0.01


@dataclass
class Analysis:
    """The quality analysis a file asks for, and the absolute tolerance in its units."""
    kind: int
    floor: float


def analysis(path) -> Analysis:
    """The kind of quality analysis the file asks EPANET for, with its tolerance floor."""
    with er.Project(path) as p:
        kind, trace = ctypes.c_int(), ctypes.c_int()
        name, units = ctypes.create_string_buffer(64), ctypes.create_string_buffer(64)
        p.call("getqualinfo", ctypes.byref(kind), name, units, ctypes.byref(trace))
        scale = PER_MG.get(units.value.decode(), 1.0) if kind.value == CHEMICAL else 1.0
        return Analysis(kind.value, ABSOLUTE[kind.value] * scale)


def epanet_quality_run(path, net: hr.Layout) -> hr.Run:
    """EPANET's node and link quality at reporting times; `seconds` covers hydraulics and quality."""
    run = hr.Run()
    with er.Project(path) as p:
        nn, nl = len(net.node_ids), len(net.link_ids)
        values = hr.value_reader(p, net)
        t, dt = ctypes.c_long(), ctypes.c_long()
        start = time.perf_counter()
        run.code = p.call("solveH")
        p.call("openQ")
        p.call("initQ", 0)
        while True:
            run.code = p.call("runQ", ctypes.byref(t)) or run.code
            if net.is_report_time(t.value):
                run.times.append(t.value)
                run.node_quality.append(values("getnodevalues", EN_QUALITY, nn))
                run.link_quality.append(values("getlinkvalues", EN_LINKQUAL, nl))
            p.call("nextQ", ctypes.byref(dt))
            if dt.value <= 0:
                break
        p.call("closeQ")
        run.seconds = time.perf_counter() - start
    return run.arrays()


@dataclass
class Largest:
    """The largest difference of one family of elements, where it is, and how far beyond tolerance."""
    difference: float = 0.0
    excess: float = 0.0  # largest difference beyond the tolerance; 0 when all are within it
    element: str = ""
    time: int = 0
    ours: float = 0.0
    theirs: float = 0.0

    def take(self, ids, t, ours, theirs, floor):
        diff = np.abs(ours - theirs)
        allowed = np.maximum(RELATIVE * np.abs(theirs), floor)
        excess = diff - allowed
        i = int(np.argmax(diff)) if diff.size else 0
        if diff.size and diff[i] > self.difference:
            self.difference, self.element, self.time = float(diff[i]), ids[i], t
            self.ours, self.theirs = float(ours[i]), float(theirs[i])
        self.excess = max(self.excess, float(np.max(excess, initial=0.0)))

    def __str__(self):
        return (f"{self.difference:.4g} at {self.element} t={self.time} s "
                f"(ours {self.ours:.5g}, EPANET {self.theirs:.5g}; beyond tolerance {self.excess:.4g})")


@dataclass
class QualityDeviation:
    quality: Analysis
    steps: int
    times_equal: bool
    nodes: Largest
    links: Largest

    def __str__(self):
        return (f"{KIND_NAMES[self.quality.kind]}, {self.steps} reporting times"
                f"{'' if self.times_equal else ' (times differ)'}: nodes {self.nodes}; links {self.links}")


def compare_quality(net: hr.Layout, quality: Analysis, ours: hr.Run, theirs: hr.Run) -> QualityDeviation:
    """Largest node and link quality differences over the reporting times both runs reached."""
    d = QualityDeviation(quality, len(theirs.times), ours.times == theirs.times, Largest(), Largest())
    for s in range(min(len(ours.times), len(theirs.times))):
        t = theirs.times[s]
        d.nodes.take(net.node_ids, t, ours.node_quality[s], theirs.node_quality[s], quality.floor)
        d.links.take(net.link_ids, t, ours.link_quality[s], theirs.link_quality[s], quality.floor)
    return d
