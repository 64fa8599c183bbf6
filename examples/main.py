"""Loads the example network, runs a 24-hour hydraulic and water-quality simulation, reports the
results and saves an edited copy of the model that EPANET opens too.

    python examples/main.py [output folder]   (default: the current folder)

Writes `looped_results.png` (pressures and tank level over the day, when matplotlib is
installed) and `looped_edited.inp` into the output folder.
"""
from __future__ import annotations

import os
import sys

import numpy as np
import numpy.typing as npt

import _pyqulsim2025 as sim

EXAMPLES = os.path.dirname(os.path.abspath(__file__))
LINK, NODE, TANK, JUNCTION = 1, 2, 3, 5  # element type codes of our engine
Series = tuple[npt.NDArray[np.float32], npt.NDArray[np.float32]]


def text(value: bytes) -> str:
    return value.decode("ascii")


def last_error() -> str:
    return text(sim.getvar("LAST_ERROR")[0])


def clock(seconds: float) -> str:
    minutes = int(round(seconds / 60))
    return f"{minutes // 60:02d}:{minutes % 60:02d}"


def ids(typelt: int) -> list[bytes]:
    return [sim.getid(typelt, num)[0] for num in range(1, sim.nbobjects(typelt) + 1)]


def series(typelt: int, sid: bytes, attr: str, steps: int) -> Series:
    """The simulated series of one element attribute, at every step the engine stored."""
    times, values, count = sim.ts(typelt, sid, attr, steps)
    if count < 0:
        raise SystemExit(f"no {attr} series for {text(sid)} (status {-count})")
    return times[:count], values[:count]


def report(steps: int) -> dict[str, Series]:
    """Prints the pressure range of each junction, the flow range of each link and the tank
    levels; returns the series the figure draws."""
    units = {attr: text(sim.getunit(attr)[0]) for attr in ("PRESSURE", "FLOW", "LEVEL")}
    drawn: dict[str, Series] = {}
    print(f"\n{'junction':10}{'min pressure':>14}{'at':>7}{'max pressure':>14}{'at':>7}   ({units['PRESSURE']})")
    for sid in ids(JUNCTION):
        times, values = series(JUNCTION, sid, "PRESSURE", steps)
        low, high = int(np.argmin(values)), int(np.argmax(values))
        print(f"{text(sid):10}{values[low]:14.2f}{clock(times[low]):>7}{values[high]:14.2f}{clock(times[high]):>7}")
        drawn[text(sid)] = (times, values)
    print(f"\n{'link':6}{'min flow':>11}{'max flow':>11}   ({units['FLOW']})")
    for sid in ids(LINK):
        _, flows = series(LINK, sid, "FLOW", steps)
        print(f"{text(sid):6}{flows.min():11.2f}{flows.max():11.2f}")
    for sid in ids(TANK):
        times, levels = series(TANK, sid, "LEVEL", steps)
        hours = ", ".join(f"{clock(t)} {v:.2f}" for t, v in zip(times, levels) if t % 14400 == 0)
        print(f"\ntank {text(sid)} level ({units['LEVEL']}): {hours}")
        drawn[f"tank {text(sid)}"] = (times, levels)
    return drawn


def water_quality() -> None:
    """Prints what the simulation computed of the water quality: the chlorine that the reservoir
    feeds in reaches each junction decayed, read through the engine's water-quality walk."""
    if sim.wqcompmaxcount() == 0:
        return
    reached = []
    for sid in ids(JUNCTION):
        samples = sim.wqdatainit(sid)
        _, count, times, values, _, name, *_ = sim.wqdata(samples)
        reached.append(f"{text(sid)} {values[count - 1]:.3f}")
    print(f"\n{text(name)} ({text(sim.getunit('QUALITY')[0])}) at {clock(times[count - 1])}: " + ", ".join(reached))


def figure(drawn: dict[str, Series], path: str) -> None:
    """Pressures and tank levels over the day, as a PNG; skipped without matplotlib."""
    try:
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("\nmatplotlib is not installed: no figure (pip install matplotlib)")
        return
    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(8, 6))
    for name, (times, values) in drawn.items():
        axes = bottom if name.startswith("tank") else top
        axes.plot(times / 3600.0, values, label=name)
    top.set_ylabel("pressure (m)")
    bottom.set_ylabel("tank level (m)")
    bottom.set_xlabel("time (h)")
    top.legend(ncol=7, fontsize="small", loc="upper center", bbox_to_anchor=(0.5, -0.02))
    top.set_title(text(sim.getvar("TITLE")[0])[:80], fontsize="small")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    print(f"\nfigure written to {path}")


def main() -> None:
    output = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    status = sim.inivtofld(EXAMPLES)
    if status <= 0:
        raise SystemExit(f"the engine did not open (status {status})")
    try:
        print(f"engine opened, build date code {status}, version {sim.dll_version()}")
        if sim.cmd("LOAD looped.inp") != 0:
            raise SystemExit(f"loading failed: {last_error()}")
        print(f"{text(sim.getvar('TITLE')[0])}\n{sim.nbobjects(NODE)} nodes, {sim.nbobjects(LINK)} links")

        status = sim.simulh()
        if status != 0:
            raise SystemExit(f"the simulation failed (status {status}): {last_error()}")
        steps = sim.tslen()
        start, end, _ = sim.tsinterv()
        print(f"simulated {clock(start)} to {clock(end)} in {steps} hydraulic steps")
        drawn = report(steps)
        water_quality()
        figure(drawn, os.path.join(output, "looped_results.png"))

        before = sim.branchattr("P6", "DIAMETER")
        if sim.setbranchattrbyid("P6", "DIAMETER", 150.0) != 0:
            raise SystemExit(f"editing failed: {last_error()}")
        print(f"\nP6 diameter {before:.0f} -> {sim.branchattr('P6', 'DIAMETER'):.0f}")
        saved = os.path.join(output, "looped_edited.inp")
        if sim.savefile(saved, "EPANET") != 0:
            raise SystemExit(f"saving failed: {last_error()}")
        print(f"model saved in EPANET's format to {saved}")
    finally:
        sim.closevto()
        print("engine closed")


if __name__ == "__main__":
    main()
