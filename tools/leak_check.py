"""Leak check of every routine of every installed module.

Each routine is called on its success path and on several failure paths, over and over: the
interpreter's object count, the references held to the arguments and the memory traced by
tracemalloc must stay flat. Then calls of the typical shapes run round-robin and the process's
resident memory must stay flat (bytes per call reported).

    python tools/leak_check.py                  # the long setting: 10**6 calls for the RSS check
    python tools/leak_check.py --short          # the CI setting
    python tools/leak_check.py --modules _pyqulsim2020   # some modules only

Without --modules, the modules that import beside the others are checked in this process and
each of the others (a module of another level with the same engine library name) in a process
of its own.
"""
from __future__ import annotations

import argparse
import gc
import os
import shutil
import subprocess
import sys
import tempfile
import tracemalloc
import warnings
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "fuzz"))
import call_cases as cc  # noqa: E402

# Routines that change the engine's state, queue work or open files: checked one by one with
# the state restored, but left out of the long round-robin run.
STATEFUL = {"inivto", "inivtofld", "closevto", "cwfold", "batchmode", "addcmd", "gencmd", "commit", "cmd",
            "cmdfile", "savefile", "simulh", "setdensity", "addshlentry", "addsingleshl", "updatesingleshl",
            "removeshl", "setbranchattrbyid", "setnodeattrbyid", "defcalind"}


def typical_value(param: cc.Param, sig: cc.Signature):
    """An argument of the declared kind and size: the success path."""
    # Fresh float and bytes objects, so that a reference the call keeps shows in their counts.
    if param.kind == "int":
        return 3
    if param.kind == "float":
        return float("1.5")
    if param.kind == "string":
        return bytes(bytearray(b"J1"))
    given = {p.name: 3 for p in sig.arguments if p.kind == "int"}
    shape = [bound if isinstance(bound, int) else given.get(bound, 3) for bound in param.bounds]
    dtype = {"f": np.float32, "d": np.float64, "i": np.int32}[param.dtype]
    return np.asfortranarray(np.arange(1, int(np.prod(shape)) + 1, dtype=dtype).reshape(shape))


def success_call(sig: cc.Signature):
    """Positional arguments of the success path (optional dimension arguments left to default)."""
    return [typical_value(p, sig) for p in sig.required], {}


def failure_calls(sig: cc.Signature):
    """Failing calls: a wrong count, an unknown keyword, and each argument in turn unconvertible."""
    positional, _ = success_call(sig)
    failures = [(positional + [0] * (len(sig.optional) + 1), {}), (positional, {"bogus": 1})]
    for index, param in enumerate(sig.required):
        bad = {"array": cc.RaisingArray(), "string": "\u00e9t\u00e9"}.get(param.kind, cc.RaisingNumber())
        failures.append((positional[:index] + [bad] + positional[index + 1:], {}))
    return failures


def prepare_engine(module, folder: Path) -> None:
    """The looped example with its measures, simulated, in a working folder of its own."""
    if not hasattr(module, "closevto"):
        return
    module.closevto()
    assert module.inivtofld(str(folder)) > 0
    assert module.cmdfile("looped_measures.cmd", "looped.inp") == 0
    module.simulh()


def repeat(routine, positional, keywords, count: int) -> None:
    for _ in range(count):
        try:
            routine(*positional, **keywords)
        except Exception:
            pass


def growth(routine, positional, keywords, count: int):
    """(objects, traced bytes, argument references) gained over `count` calls, after a warm-up."""
    repeat(routine, positional, keywords, 20)
    arguments = [a for a in [*positional, *keywords.values()] if type(a) is not int]  # small ints are shared
    before, after = [0] * len(arguments), [0] * len(arguments)
    gc.collect()
    for index in range(len(arguments)):
        before[index] = sys.getrefcount(arguments[index])
    objects, traced = len(gc.get_objects()), tracemalloc.get_traced_memory()[0]
    repeat(routine, positional, keywords, count)
    gc.collect()
    objects, traced = len(gc.get_objects()) - objects, tracemalloc.get_traced_memory()[0] - traced
    for index in range(len(arguments)):
        after[index] = sys.getrefcount(arguments[index])
    return objects, traced, sum(after) - sum(before)


def rss() -> int:
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def check_routines(modules, folder: Path, count: int) -> list[str]:
    """The per-routine check; returns the problems found."""
    problems = []
    tracemalloc.start()
    for name, module in modules:
        for sig, routine in cc.routines(module):
            paths = [("success", *success_call(sig))] + [("failure", *f) for f in failure_calls(sig)]
            for kind, positional, keywords in paths:
                prepare_engine(module, folder)
                if kind == "success":
                    routine(*positional, **keywords)  # the success path must not raise
                objects, traced, held = growth(routine, positional, keywords, count)
                # A leaked object per call shows as `count` objects or at least 16 * `count` bytes.
                if objects > 0 or traced > 256 + count or held:
                    problems.append(f"{name}.{sig.name} {kind} {positional!r} {keywords!r}: "
                                    f"+{objects} objects, +{traced} traced bytes, +{held} argument references "
                                    f"over {count} calls")
    tracemalloc.stop()
    return problems


def check_resident(modules, folder: Path, calls: int) -> tuple[float, list[str]]:
    """Round-robin calls of the typical shapes; returns (bytes per call, problems)."""
    cases = []
    for _, module in modules:
        prepare_engine(module, folder)
        cases += [(routine, *success_call(sig)) for sig, routine in cc.routines(module) if sig.name not in STATEFUL]
    rounds = max(1, calls // len(cases))
    for routine, positional, keywords in cases:
        repeat(routine, positional, keywords, 200)
    gc.collect()
    start = rss()
    for _ in range(rounds):
        for routine, positional, keywords in cases:
            routine(*positional, **keywords)
    gc.collect()
    per_call = (rss() - start) / (rounds * len(cases))
    # One new allocator arena (256 KiB) in the whole run is noise; a block leaked per call (at
    # least 32 bytes with the allocator's header) is far above it once the run is long enough.
    limit = max(0.5, 2**18 / (rounds * len(cases)))
    problems = [f"resident memory grew {per_call:.3f} bytes per call"] if per_call > limit else []
    return per_call, problems


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--short", action="store_true", help="the CI setting: fewer calls")
    parser.add_argument("--repeat", type=int, help="calls per routine and path")
    parser.add_argument("--calls", type=int, help="calls of the resident-memory check")
    parser.add_argument("--modules", nargs="*", choices=sorted(cc.MODULES), metavar="NAME",
                        help="the modules to check (default: every installed module)")
    options = parser.parse_args(argv)
    count = options.repeat or (100 if options.short else 2000)
    calls = options.calls or (20_000 if options.short else 10**6)
    warnings.simplefilter("ignore")
    modules = cc.installed_modules(tuple(options.modules or cc.MODULES))
    with tempfile.TemporaryDirectory() as temporary:
        folder = Path(temporary)
        for example in ("looped.inp", "looped_measures.cmd"):
            shutil.copy(ROOT / "examples" / example, folder)
        os.chdir(folder)
        problems = check_routines(modules, folder, count)
        per_call, more = check_resident(modules, folder, calls)
        for _, module in modules:
            if hasattr(module, "closevto"):
                module.closevto()
    problems += more
    routines = sum(len(cc.routines(m)) for _, m in modules)
    print(f"{len(modules)} modules, {routines} routines, {count} calls per path; "
          f"resident memory {per_call:+.4f} bytes per call over {calls} calls")
    for problem in problems:
        print("LEAK:", problem)
    status = 1 if problems else 0
    if options.modules is None:
        forwarded = sys.argv[1:] if argv is None else list(argv)
        for name in sorted(set(cc.MODULES) - {name for name, _ in modules}):
            child = subprocess.run([sys.executable, str(Path(__file__).resolve()), *forwarded, "--modules", name],
                                   cwd=ROOT)
            status = status or child.returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
