"""Long fuzz run of every routine of every installed module, with the strategies of the test suite.

Workers run in subprocesses; each prints every call before making it, so that a call which
crashes the interpreter is reported with its case.

    python tools/fuzz_calls.py                       # 10**6 calls, 2 workers
    python tools/fuzz_calls.py --calls 20000 --workers 1 --seed 7
"""
from __future__ import annotations

import argparse
import os
import subprocess
import sys
import tempfile
import time
import warnings
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
CALLS_PER_EXAMPLE = 50
CASE, DONE = "CASE ", "DONE "


def worker(calls: int, seed: int) -> int:
    """Makes `calls` hostile calls, printing each before it is made; returns the exit status."""
    sys.path.insert(0, str(ROOT / "tests" / "fuzz"))
    import call_cases as cc
    from hypothesis import HealthCheck, Phase, given, settings
    from hypothesis import seed as with_seed
    from hypothesis import strategies as st

    warnings.simplefilter("ignore")
    cases = [(name, module, state) for name, module in cc.installed_modules()
             for state in (cc.STATES if hasattr(module, "closevto") else ("closed",))]
    tables = {name: cc.routines(module) for name, module, _ in cases}
    folder = Path(tempfile.mkdtemp(prefix="pyqul-fuzz-"))
    os.chdir(folder)  # files the engine writes stay in the worker's folder
    made = 0

    @settings(max_examples=-(-calls // CALLS_PER_EXAMPLE), deadline=None, database=None,
              phases=[Phase.generate], suppress_health_check=list(HealthCheck))
    @with_seed(seed)
    @given(st.data())
    def run(data):
        nonlocal made
        for _ in range(CALLS_PER_EXAMPLE):
            name, module, state = data.draw(st.sampled_from(cases))
            sig, routine = data.draw(st.sampled_from(tables[name]))
            positional, keywords = data.draw(cc.calls(sig))
            label = cc.describe(name, state, sig, positional, keywords)
            print(CASE + label, flush=True)
            cc.set_state(module, state, folder)
            cc.check_call(module, sig, routine, positional, keywords, cc.probe_of(name), label)
            made += 1

    run()
    print(f"{DONE}{made}", flush=True)
    return 0


def supervise(calls: int, workers: int, seed: int) -> int:
    """Runs the workers and reports each one that failed or died with the case it was running."""
    share = -(-calls // workers)
    started = time.perf_counter()
    processes = [subprocess.Popen([sys.executable, __file__, "--worker", "--calls", str(share),
                                   "--seed", str(seed + index)],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
                 for index in range(workers)]
    failures, total = 0, 0
    for index, process in enumerate(processes):
        last, made = "", 0
        for line in process.stdout:
            if line.startswith(CASE):
                last = line[len(CASE):].rstrip("\n")
            elif line.startswith(DONE):
                made = int(line[len(DONE):])
        errors = process.stderr.read()
        status = process.wait()
        total += made
        if status != 0:
            failures += 1
            how = f"killed by signal {-status}" if status < 0 else f"exit status {status}"
            print(f"worker {index} (seed {seed + index}) failed, {how}, in the call:\n  {last}\n"
                  f"{errors[-4000:]}")
    elapsed = time.perf_counter() - started
    print(f"{total} calls by {workers} workers in {elapsed:.0f} s; {failures} workers failed")
    return 1 if failures else 0


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=10**6)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 10**6)
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args(argv)
    if options.worker:
        return worker(options.calls, options.seed)
    return supervise(options.calls, options.workers, options.seed)


if __name__ == "__main__":
    sys.exit(main())
