"""Water quality over 24 hours: our engine against EPANET on the same files in the same run.

    python bench/bench_quality.py [--sizes 10000] [--no-named] [--kinds age chlorine]

For each network of the hydraulic benchmark and each analysis (water age; chlorine from every
reservoir at 1 mg/L with bulk and wall decay): milliseconds of the whole simulation in each
engine (EPANET: EN_solveH, then its EN_openQ, EN_initQ, EN_runQ, EN_nextQ loop; ours: the
probe's simulation call, which also fills the result store), our time over EPANET's, the
largest node quality difference at the reporting times, and the most water parcels (segments)
our analysis held at once, where the probe reports it. Network loading is not timed.
"""
from __future__ import annotations

import argparse
import re
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(ROOT / "tests" / "standin"))
sys.path.insert(0, str(ROOT / "bench"))
import epanet_reference as er  # noqa: E402
import hydraulic_runs as hr  # noqa: E402
import quality_runs as qr  # noqa: E402
from bench_hydraulics import NAMED, generated  # noqa: E402

def with_analysis(path: Path, kind: str, folder: Path) -> Path:
    """A copy of `path` that runs 24 hours of the analysis `kind` ("age" or "chlorine")."""
    if kind == "age":
        options, sections = " QUALITY AGE\n", ""
    else:
        options = " QUALITY CHLORINE mg/L\n"
        net = hr.layout(path)
        reservoirs = [n for n, t in zip(net.node_ids, net.node_types) if t == hr.RESERVOIR]
        sections = ("[QUALITY]\n" + "".join(f" {r} 1.0\n" for r in reservoirs)
                    + "[REACTIONS]\n GLOBAL BULK -0.5\n GLOBAL WALL -0.1\n")
    out = hr.variant(folder, path, f"{path.stem}_{kind}.inp", options, sections)
    out.write_text(re.sub(r"(?im)^\s*DURATION\b.*$", " DURATION 24:00", out.read_text()))
    return out


def measure(path: Path) -> str:
    """One table row's figures for the network file `path`."""
    net, quality = hr.layout(path), qr.analysis(path)
    try:
        ours = hr.our_run(path, net)
    except RuntimeError as exc:
        return f"| {exc} | | | | |"
    theirs = qr.epanet_quality_run(path, net)
    d = qr.compare_quality(net, quality, ours, theirs)
    note = "" if ours.code == 0 else f" (status {ours.code})"
    return (f"| {theirs.seconds * 1e3:.0f} | {ours.seconds * 1e3:.0f}{note} | {ours.seconds / theirs.seconds:.2f} "
            f"| {d.nodes.difference:.3g} at {d.nodes.element} | {ours.parcels if ours.parcels >= 0 else ''} |")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="*", default=[10_000])
    parser.add_argument("--named", action=argparse.BooleanOptionalAction, default=True)
    parser.add_argument("--kinds", nargs="*", default=["age", "chlorine"], choices=["age", "chlorine"])
    args = parser.parse_args()
    print("| network | analysis | EPANET ms | ours ms | ratio | largest node difference | peak parcels |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        cases = [(Path(rel).name, er.packaged_network(pkg, rel)) for pkg, rel in NAMED] if args.named else []
        cases += [(f"generated {n:,} nodes", generated(n, folder)) for n in args.sizes]
        for label, path in cases:
            for kind in args.kinds:
                row = "| not installed | | | | |" if path is None else measure(with_analysis(path, kind, folder))
                print(f"| {label} | {kind} {row}", flush=True)


if __name__ == "__main__":
    main()
