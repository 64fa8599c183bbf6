"""Reading every result of a large simulation: our binding module against EPANET's toolkit.

    python bench/bench_results.py [--nodes 100000] [--hours 24]

One generated network (bench_hydraulics.py's grid of looped mains with branches) is simulated
by each engine; only the reading is timed. EPANET: its getters of whole arrays
(EN_getnodevalues, EN_getlinkvalues) called at every hourly step of its EN_runH loop, the way a
script reads EPANET's results. Ours, after `simulh()`, two ways:

- by step: `hresults_block(k)` then `getall(typelt, attr, n)` for each attribute, at every step;
- by element: `ts(typelt, id, attr, steps)` for every element and attribute.

The same quantities are read in each: node pressure, head, demand and quality, link flow,
velocity and head loss. Goal: at most EPANET's time.
"""
from __future__ import annotations

import argparse
import ctypes
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT))
sys.path.insert(0, str(ROOT.parent / "tests"))
import epanet_reference as er  # noqa: E402
from bench_hydraulics import generated  # noqa: E402

LINK, NODE = 1, 2
NODE_ATTRS = {"PRESSURE": 11, "HEAD": 10, "DEMAND": 9, "QUALITY": 12}  # with EPANET's property codes
LINK_ATTRS = {"FLOW": 8, "VELOCITY": 9, "HEADLOSS": 10}


def read_epanet(path: Path) -> tuple[float, int]:
    """Seconds spent in EPANET's getters over the whole run, and the values read."""
    with er.Project(path) as p:
        nodes, links = p.count(er.NODECOUNT), p.count(er.LINKCOUNT)
        node_buffer, link_buffer = (ctypes.c_double * nodes)(), (ctypes.c_double * links)()
        t, dt = ctypes.c_long(), ctypes.c_long()
        spent, values = 0.0, 0
        p.call("openH")
        p.call("initH", 0)
        while True:
            p.call("runH", ctypes.byref(t))
            if t.value % 3600 == 0:
                start = time.perf_counter()
                for code in NODE_ATTRS.values():
                    p.call("getnodevalues", code, node_buffer)
                for code in LINK_ATTRS.values():
                    p.call("getlinkvalues", code, link_buffer)
                spent += time.perf_counter() - start
                values += len(NODE_ATTRS) * nodes + len(LINK_ATTRS) * links
            p.call("nextH", ctypes.byref(dt))
            if dt.value <= 0:
                break
    return spent, values


def read_ours(path: Path) -> dict[str, tuple[float, int]]:
    """Seconds and values read by step and by element, after our simulation."""
    import _pyqulsim2025 as sim

    assert sim.inivto() > 0
    try:
        assert sim.cmd(f'LOAD "{path}"') == 0
        sim.simulh()
        steps = sim.hstepcount()
        nodes, links = sim.nbobjects(NODE), sim.nbobjects(LINK)
        families = [(NODE, nodes, list(NODE_ATTRS)), (LINK, links, list(LINK_ATTRS))]

        start = time.perf_counter()
        by_step = 0
        for k in range(steps):
            sim.hresults_block(k, False)
            for typelt, count, attrs in families:
                for attr in attrs:
                    by_step += len(sim.getall(typelt, attr, count))
        step_seconds = time.perf_counter() - start

        ids = {typelt: [sim.getid(typelt, i + 1)[0] for i in range(count)] for typelt, count, _ in families}
        start = time.perf_counter()
        by_element = 0
        for typelt, _, attrs in families:
            for attr in attrs:
                for element in ids[typelt]:
                    by_element += sim.ts(typelt, element, attr, steps)[2]
        element_seconds = time.perf_counter() - start
        return {"by step": (step_seconds, by_step), "by element": (element_seconds, by_element)}
    finally:
        sim.closevto()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nodes", type=int, default=100_000)
    parser.add_argument("--hours", type=int, default=24)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        path = generated(args.nodes, Path(folder), args.hours)
        ours = read_ours(path)
        epanet_seconds, epanet_values = read_epanet(path)
    print("| reader | values | ms | ns per value | ratio to EPANET |")
    print("|---|---|---|---|---|")
    print(f"| EPANET getters per step | {epanet_values:,} | {epanet_seconds * 1e3:.0f} | "
          f"{epanet_seconds / epanet_values * 1e9:.1f} | 1.00 |")
    for name, (seconds, values) in ours.items():
        print(f"| ours, {name} | {values:,} | {seconds * 1e3:.0f} | {seconds / values * 1e9:.1f} | "
              f"{seconds / epanet_seconds:.2f} |")


if __name__ == "__main__":
    main()
