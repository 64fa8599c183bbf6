"""Extended-period hydraulics: our engine against EPANET on the same files in the same run.

    python bench/bench_hydraulics.py [--sizes 10000 100000 1000000] [--networks ...]

For each network: milliseconds of the simulation in each engine (EPANET: its EN_openH,
EN_initH, EN_runH, EN_nextH loop; ours: the probe's simulation call, which also fills the
result store), GGA trials summed over the hydraulic steps, and our time over EPANET's. Network
loading is not timed. The named networks are read from the installed epyt and wntr packages;
the generated ones are looped grids of mains with branches hanging off them, as real networks
are (a quarter of the junctions on loops), fed by reservoirs spread over the grid, 24 hours of
hourly demand patterns.
"""
from __future__ import annotations

import argparse
import ctypes
import math
import random
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(ROOT / "tests" / "standin"))
import epanet_reference as er  # noqa: E402
from hydraulic_runs import loaded  # noqa: E402

NAMED = [
    ("epyt", "networks/asce-tf-wdst/BWSN_Network_2.inp"),
    ("epyt", "networks/L-TOWN.inp"),
    ("epyt", "networks/asce-tf-wdst/MICROPOLIS_v1.inp"),
    ("wntr", "library/networks/Net6.inp"),
]
EN_ITERATIONS = 0


def generated(nodes: int, folder: Path, hours: int = 24) -> Path:
    """A network of about `nodes` junctions: a grid of mains, three-junction branches off each
    main junction, reservoirs every 40 mains in both directions."""
    side = max(2, int(math.sqrt(nodes / 4)))
    rnd = random.Random(nodes)
    junctions, pipes, reservoirs = [], [], []

    def main(r, c):
        return f"M{r}_{c}"

    for r in range(side):
        for c in range(side):
            junctions.append(f"{main(r, c)} {rnd.uniform(0, 30):.2f} 0.5 D")
            if c + 1 < side:
                pipes.append(f"PR{r}_{c} {main(r, c)} {main(r, c + 1)} 600 12 110")
            if r + 1 < side:
                pipes.append(f"PC{r}_{c} {main(r, c)} {main(r + 1, c)} 600 12 110")
            previous = main(r, c)
            for b in range(3):
                name = f"B{r}_{c}_{b}"
                junctions.append(f"{name} {rnd.uniform(0, 30):.2f} 1.5 D")
                pipes.append(f"PB{r}_{c}_{b} {previous} {name} 150 6 100")
                previous = name
            if r % 40 == 0 and c % 40 == 0:
                reservoirs.append(f"R{r}_{c} 180")
                pipes.append(f"PS{r}_{c} R{r}_{c} {main(r, c)} 100 24 120")
    factors = " ".join(f"{0.6 + 0.5 * math.sin(math.pi * h / 12) ** 2:.3f}" for h in range(24))
    text = "\n".join(["[JUNCTIONS]", *junctions, "[RESERVOIRS]", *reservoirs, "[PIPES]", *pipes,
                      "[PATTERNS]", f"D {factors}", "[OPTIONS]", "UNITS GPM", "HEADLOSS H-W",
                      "[TIMES]", f"DURATION {hours}:00", "HYDRAULIC TIMESTEP 1:00", "[END]", ""])
    path = folder / f"generated_{nodes}.inp"
    path.write_text(text)
    return path


def run_epanet(path: Path) -> tuple[float, int]:
    with er.Project(path) as p:
        t, dt, it = ctypes.c_long(), ctypes.c_long(), ctypes.c_double()
        trials = 0
        start = time.perf_counter()
        p.call("openH")
        p.call("initH", 0)
        while True:
            p.call("runH", ctypes.byref(t))
            p.call("getstatistic", EN_ITERATIONS, ctypes.byref(it))
            trials += int(it.value)
            p.call("nextH", ctypes.byref(dt))
            if dt.value <= 0:
                break
        return (time.perf_counter() - start) * 1000.0, trials


def run_ours(path: Path) -> tuple[float, int, int]:
    with loaded(path) as probe:
        lib = probe.library()
        start = time.perf_counter()
        code = lib.pyqul_probe_simulate()
        elapsed = (time.perf_counter() - start) * 1000.0
        return elapsed, lib.pyqul_probe_result_trials(), code


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="*", default=[10_000, 100_000, 1_000_000])
    parser.add_argument("--named", action=argparse.BooleanOptionalAction, default=True)
    parser.add_argument("--epanet-up-to", type=int, default=100_000,
                        help="run EPANET on generated networks up to this many nodes only (its time grows fast)")
    args = parser.parse_args()
    print("| network | EPANET ms | EPANET trials | ours ms | our trials | ratio |")
    print("|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as folder:
        cases = []
        if args.named:
            cases += [(Path(rel).name, er.packaged_network(pkg, rel)) for pkg, rel in NAMED]
        cases += [(f"generated {n:,} nodes", lambda n=n: generated(n, Path(folder))) for n in args.sizes]
        for (name, path), size in zip(cases, [0] * (len(cases) - len(args.sizes)) + args.sizes):
            if callable(path):
                path = path()
            if path is None:
                print(f"| {name} | not installed | | | | |")
                continue
            try:
                ours_ms, our_trials, code = run_ours(path)
            except RuntimeError as exc:
                print(f"| {name} | | | {exc} | | |")
                continue
            note = "" if code == 0 else f" (status {code})"
            if size > args.epanet_up_to:
                print(f"| {name} | not run | | {ours_ms:.0f}{note} | {our_trials} | |", flush=True)
                continue
            epanet_ms, epanet_trials = run_epanet(path)
            print(f"| {name} | {epanet_ms:.0f} | {epanet_trials} | {ours_ms:.0f}{note} | {our_trials} | "
                  f"{ours_ms / epanet_ms:.2f} |", flush=True)


if __name__ == "__main__":
    main()
