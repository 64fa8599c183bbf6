"""Closes every pipe of a network in turn and reports the nodes (junctions) that lose pressure.

    python examples/criticality.py [network] [--min-pressure P] [--processes N] [--figure FILE]

Each closure is one scenario of a batch (pyqul.batch), simulated in a worker process with its
own engine; the lowest pressure of each node over the simulation is compared with that of the
intact network. A node loses pressure when it falls below the minimum pressure (in the model's
pressure unit) while it stayed at or above it in the intact network. With matplotlib installed, a figure of
the pressure drops (pipes by nodes) is written too.
"""

from __future__ import annotations

import argparse
import os

import numpy as np
from numpy.typing import NDArray

import _pyqulsim2025 as sim
from pyqul import batch

EXAMPLES = os.path.dirname(os.path.abspath(__file__))
JUNCTION, PIPE = 5, 6  # element type codes


def element_ids(network: str) -> tuple[list[str], list[str], str]:
    """Identifiers of the pipes and the junctions of the network, and the pressure unit."""
    folder, name = os.path.split(os.path.abspath(network))
    if sim.inivtofld(folder) <= 0:
        raise SystemExit("the engine did not open")
    try:
        if sim.cmd(f'LOAD "{name}"') != 0:
            raise SystemExit(f"loading failed: {sim.getvar('LAST_ERROR')[0].decode('ascii')}")
        pipes = [sim.getid(PIPE, k)[0].decode("ascii") for k in range(1, sim.nbobjects(PIPE) + 1)]
        nodes = [sim.getid(JUNCTION, k)[0].decode("ascii") for k in range(1, sim.nbobjects(JUNCTION) + 1)]
        unit = sim.getunit("PRESSURE")[0].decode("ascii")
    finally:
        sim.closevto()
    return pipes, nodes, unit


def draw(drops: NDArray[np.float32], pipes: list[str], nodes: list[str], unit: str, path: str) -> bool:
    """Writes the figure of the pressure drops; False when matplotlib is not installed."""
    try:
        import matplotlib  # type: ignore[import-not-found, unused-ignore]

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt  # type: ignore[import-not-found, unused-ignore]
    except ImportError:
        return False
    figure, axes = plt.subplots(figsize=(1 + 0.5 * len(nodes), 1 + 0.35 * len(pipes)))
    image = axes.imshow(drops, cmap="Reds", aspect="auto")
    axes.set_xticks(range(len(nodes)), nodes, rotation=90)
    axes.set_yticks(range(len(pipes)), pipes)
    axes.set_xlabel("node")
    axes.set_ylabel("closed pipe")
    figure.colorbar(image, label=f"pressure drop ({unit})")
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)
    return True


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("network", nargs="?", default=os.path.join(EXAMPLES, "looped.inp"))
    parser.add_argument("--min-pressure", type=float, default=20.0, help="minimum service pressure")
    parser.add_argument("--processes", type=int, default=None, help="worker processes (default: one per core)")
    parser.add_argument("--figure", default="criticality.png", help="figure file (with matplotlib)")
    options = parser.parse_args()

    pipes, nodes, unit = element_ids(options.network)
    scenarios = [batch.Scenario("intact")] + [batch.Scenario(p, [batch.LinkEdit(p, "STATUS", 0)]) for p in pipes]
    lowest = batch.Call("getallminmax", (JUNCTION, "PRESSURE", len(nodes)), pick=0)  # minimum over the run
    result = batch.run(options.network, scenarios, {"pressure": lowest},
                       processes=options.processes, errors="keep")
    if result.status[0] != 0:
        raise SystemExit(f"the simulation of the intact network gave status {result.status[0]}; "
                         "this example needs an engine with a hydraulic solver")

    pressure = result["pressure"].astype(np.float32)
    intact, closed = pressure[0], pressure[1:]
    served = intact >= options.min_pressure
    print(f"{len(pipes)} pipes closed in turn; minimum pressure {options.min_pressure:g} {unit}")
    for row, pipe in enumerate(pipes):
        if result.status[row + 1] != 0:
            print(f"{pipe:8} simulation failed (status {result.status[row + 1]})")
            continue
        lost = [k for k in range(len(nodes)) if served[k] and closed[row, k] < options.min_pressure]
        listing = ", ".join(f"{nodes[k]} ({intact[k]:.1f} -> {closed[row, k]:.1f})" for k in lost)
        print(f"{pipe:8} {len(lost)} node(s) below: {listing or '-'}")

    drops = np.where(result.status[1:, None] == 0, intact - closed, np.nan).astype(np.float32)
    if draw(drops, pipes, nodes, unit, options.figure):
        print(f"figure written to {options.figure}")


if __name__ == "__main__":
    main()
