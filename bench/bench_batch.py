"""Scenarios per second of a batch: in this process, on a local pool, on a Dask local cluster.

    python bench/bench_batch.py [--grid N] [--scenarios S] [--workers W]

The network is an N x N grid of junctions fed by one reservoir (written to a temporary
folder); each scenario closes one pipe, runs `simulh` and reads every junction's pressure.
Times are wall times of whole `batch.run` calls: the pool's include starting its worker
processes (every run starts a fresh pool), Dask's are taken on a cluster already started,
after one warm-up batch.
"""

from __future__ import annotations

import argparse
import os
import tempfile
import time
from collections.abc import Callable

from pyqul import batch


def grid_network(size: int) -> str:
    """An EPANET-format network: size x size junctions in a grid, a reservoir at one corner."""
    junctions = [f"J{r}_{c}" for r in range(size) for c in range(size)]
    lines = ["[TITLE]", f"Grid of {size} x {size} junctions", "", "[JUNCTIONS]"]
    lines += [f"{j} {50 + (k % 7)} 1.0" for k, j in enumerate(junctions)]
    lines += ["", "[RESERVOIRS]", "R1 120", "", "[PIPES]", "P0 R1 J0_0 100 300 120"]
    pipe = 1
    for r in range(size):
        for c in range(size):
            for dr, dc in ((0, 1), (1, 0)):
                if r + dr < size and c + dc < size:
                    lines.append(f"P{pipe} J{r}_{c} J{r + dr}_{c + dc} 200 150 110")
                    pipe += 1
    lines += ["", "[COORDINATES]", "R1 -100 0"]
    lines += [f"J{r}_{c} {100 * c} {100 * r}" for r in range(size) for c in range(size)]
    lines += ["", "[OPTIONS]", "UNITS LPS", "", "[END]", ""]
    return "\n".join(lines)


def timed(label: str, count: int, action: Callable[[], batch.BatchResult]) -> None:
    """Runs one batch and prints its rate."""
    start = time.perf_counter()
    result = action()
    elapsed = time.perf_counter() - start
    assert len(result) == count
    print(f"{label:28} {elapsed:8.2f} s {count / elapsed:10.1f} scenarios/s  (status {set(result.status.tolist())})")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grid", type=int, default=20, help="junctions per side")
    parser.add_argument("--scenarios", type=int, default=400)
    parser.add_argument("--workers", type=int, default=2)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        network = os.path.join(folder, "grid.inp")
        with open(network, "w", encoding="ascii") as file:
            file.write(grid_network(options.grid))
        pipes = 2 * options.grid * (options.grid - 1)
        scenarios = [batch.Scenario(f"close P{1 + k % pipes}", [f"SET PIPE STATUS P{1 + k % pipes} 0"])
                     for k in range(options.scenarios)]
        reads = {"pressure": batch.every(5, "PRESSURE")}
        count = len(scenarios)
        print(f"{options.grid ** 2} junctions, {pipes + 1} pipes, {count} scenarios, {options.workers} workers")

        timed("serial (this process)", count, lambda: batch.run(network, scenarios, reads, processes=0, progress=False))
        timed(f"local pool ({options.workers})", count,
              lambda: batch.run(network, scenarios, reads, processes=options.workers, progress=False))
        try:
            import distributed
        except ImportError:
            print("Dask local cluster: distributed is not installed")
            return
        with distributed.LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True,
                                      dashboard_address=None, silence_logs=50) as cluster, distributed.Client(cluster) as client:
            batch.run(network, scenarios[: options.workers * 4], reads, client=client, progress=False)
            timed(f"Dask local cluster ({options.workers})", count,
                  lambda: batch.run(network, scenarios, reads, client=client, progress=False))


if __name__ == "__main__":
    main()
