"""Long fuzz run of every routine of every installed module, with the strategies of the test suite.

Workers run in subprocesses; each prints every call before making it, so that a call which
crashes the interpreter is reported with its case.

    python tools/fuzz_calls.py                       # 10**6 calls, 2 workers
    python tools/fuzz_calls.py --calls 20000 --workers 1 --seed 7
    python tools/fuzz_calls.py --modules _pyqulsim2020   # a module that cannot share a process

Without --modules, every module that imports beside the others is fuzzed: of the modules that
link engine libraries of one name at different levels, only the first imports.
"""
from __future__ import annotations

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time
import warnings
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "fuzz"))

import call_cases as cc  # noqa: E402

CALLS_PER_EXAMPLE = 50
CALLS_PER_RUN = 10_000
CASE, DONE = "CASE ", "DONE "


def worker(calls: int, seed: int, names: list) -> int:
    """Makes `calls` hostile calls, printing each before it is made; returns the exit status."""
    from hypothesis import HealthCheck, Phase, given, settings
    from hypothesis import seed as with_seed
    from hypothesis import strategies as st

    warnings.simplefilter("ignore")
    modules = cc.installed_modules(names or tuple(cc.MODULES))
    if names and len(modules) < len(names):
        missing = set(names) - {name for name, _ in modules}
        print(f"these modules do not import in one process: {', '.join(sorted(missing))}", file=sys.stderr)
        return 2
    cases = [(name, module, state) for name, module in modules
             for state in (cc.STATES if hasattr(module, "closevto") else ("closed",))]
    tables = {name: cc.routines(module) for name, module, _ in cases}
    folder = Path(tempfile.mkdtemp(prefix="pyqul-fuzz-"))
    os.chdir(folder)  # files the engine writes stay in the worker's folder
    made = 0

    def sweep(data):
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

    # Runs of CALLS_PER_RUN calls, each with a seed of its own: the test engine's record of the
    # cases it has made grows with every case and is dropped at the end of each run.
    for run in range(-(-calls // CALLS_PER_RUN)):
        examples = -(-min(CALLS_PER_RUN, calls - run * CALLS_PER_RUN) // CALLS_PER_EXAMPLE)
        settings(max_examples=examples, deadline=None, database=None, phases=[Phase.generate],
                 suppress_health_check=list(HealthCheck))(with_seed(seed * 100_000 + run)(given(st.data())(sweep)))()
    print(f"{DONE}{made}", flush=True)
    return 0


class Watch:
    """Follows one worker's output in a thread of its own, keeping the call it printed last."""

    def __init__(self, index: int, seed: int, calls: int, names: list):
        self.index, self.seed, self.last, self.made = index, seed, "", 0
        self.errors = tempfile.TemporaryFile("w+", errors="replace")
        self.process = subprocess.Popen([sys.executable, __file__, "--worker", "--calls", str(calls),
                                         "--seed", str(seed), "--modules", *names],
                                        stdout=subprocess.PIPE, stderr=self.errors, text=True, errors="replace")
        self.reader = threading.Thread(target=self._read)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            if line.startswith(CASE):
                self.last = line[len(CASE):].rstrip("\n")
            elif line.startswith(DONE):
                self.made = int(line[len(DONE):])

    def finish(self) -> bool:
        """Waits for the worker; reports and returns False when it failed or died."""
        status = self.process.wait()
        self.reader.join()
        if status == 0:
            return True
        self.errors.seek(0)
        how = f"killed by signal {-status}" if status < 0 else f"exit status {status}"
        print(f"worker {self.index} (seed {self.seed}) failed, {how}, in the call:\n  {self.last}\n"
              f"{self.errors.read()[-4000:]}")
        return False


def supervise(calls: int, workers: int, seed: int, names: list) -> int:
    """Runs the workers and reports each one that failed or died with the case it was running."""
    started = time.perf_counter()
    watches = [Watch(index, seed + index, -(-calls // workers), names) for index in range(workers)]
    failures = sum(not watch.finish() for watch in watches)
    total = sum(watch.made for watch in watches)
    elapsed = time.perf_counter() - started
    print(f"{total} calls by {workers} workers in {elapsed:.0f} s; {failures} workers failed")
    return 1 if failures else 0


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=10**6)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 10**6)
    parser.add_argument("--modules", nargs="*", default=[], choices=sorted(cc.MODULES), metavar="NAME",
                        help="the modules to fuzz (default: those that import together)")
    parser.add_argument("--worker", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args(argv)
    if options.worker:
        return worker(options.calls, options.seed, options.modules)
    return supervise(options.calls, options.workers, options.seed, options.modules)


if __name__ == "__main__":
    sys.exit(main())
