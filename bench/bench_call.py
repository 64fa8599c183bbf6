"""Cost of one binding call against a bare C function making the same engine call.

Builds the bare module (bare.c) against the installed engine library, then times
batchmode(1) and cwfold(b"x") in both, in the same run, and prints ns per call and the ratio.
With --callgrind it also counts instructions per call under valgrind, which is repeatable.

A third column shows the bare functions behind a minimal callable type of their own: the
interpreter specialises calls to its built-in function type only, so that column is the
least any callable object type can cost, and the last ratio is the frame's own share.

    python bench/bench_call.py [--callgrind] [--module _pyqulsim2020]
"""
import argparse
import importlib
import os
import pathlib
import subprocess
import sys
import sysconfig
import tempfile
import timeit

HERE = pathlib.Path(__file__).resolve().parent
CALLS = {"batchmode(1)": "batchmode(1)", "cwfold(b'x')": "cwfold(b'x')"}
# The same calls on the bare callable type (module _bare, names prefixed vc_).
TYPED = {"batchmode(1)": "vc_batchmode(1)", "cwfold(b'x')": "vc_cwfold(b'x')"}


def build_bare(folder, module):
    """Compiles bare.c into `folder`, against the engine build of binding module `module`, and
    returns the folder."""
    from pyqul import probe

    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    engine = pathlib.Path(probe.library_path(module))
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", f"-I{sysconfig.get_paths()['include']}", str(HERE / "bare.c"),
                    str(engine), f"-Wl,-rpath,{engine.parent}", "-o", str(folder / f"_bare{suffix}")], check=True)
    return folder


def time_calls(bare, module, repeat=7, number=200_000):
    def best(call, module):
        return min(timeit.repeat(call, globals=vars(module), repeat=repeat, number=number)) / number * 1e9

    return [(label, best(call, bare), best(TYPED[label], bare), best(call, module))
            for label, call in CALLS.items()]


CALLGRIND_SCRIPT = """
import sys
sys.path.insert(0, {folder!r})
from {module} import *
for _ in range({count}):
    {call}
"""


def instructions(folder, module, call, count):
    """Instructions executed by a script making `count` calls, counted by callgrind."""
    with tempfile.TemporaryDirectory() as out:
        script = CALLGRIND_SCRIPT.format(folder=str(folder), module=module, call=call, count=count)
        # NumPy's BLAS threads spin while idle; one thread keeps the count repeatable.
        env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
        result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}/cg.out",
                                 sys.executable, "-c", script], capture_output=True, text=True, check=True, env=env)
        for line in result.stderr.splitlines():
            if "Collected :" in line:
                return int(line.split(":")[-1].strip())
    raise RuntimeError("callgrind reported no count")


def count_instructions(folder, module):
    def per_call(module, call):
        few, many = (instructions(folder, module, call, n) for n in (1_000, 21_000))
        return (many - few) / 20_000

    return [(label, per_call("_bare", call), per_call("_bare", TYPED[label]), per_call(module, call))
            for label, call in CALLS.items()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--callgrind", action="store_true", help="also count instructions with valgrind")
    parser.add_argument("--module", default="_pyqulsim2025", help="the binding module to time (default %(default)s)")
    options = parser.parse_args()
    module = importlib.import_module(options.module)
    with tempfile.TemporaryDirectory() as tmp:
        folder = build_bare(pathlib.Path(tmp), options.module)
        sys.path.insert(0, str(folder))
        import _bare

        header = f"{'call':16}{'bare':>10}{'bare type':>11}{'binding':>10}{'ratio':>8}{'vs type':>9}"
        print("ns per call\n" + header)
        for label, bare_ns, typed_ns, ours_ns in time_calls(_bare, module):
            print(f"{label:16}{bare_ns:10.1f}{typed_ns:11.1f}{ours_ns:10.1f}{ours_ns / bare_ns:8.2f}"
                  f"{ours_ns / typed_ns:9.2f}")
        if options.callgrind:
            print("\ninstructions per call (callgrind)\n" + header)
            for label, bare_i, typed_i, ours_i in count_instructions(folder, options.module):
                print(f"{label:16}{bare_i:10.0f}{typed_i:11.0f}{ours_i:10.0f}{ours_i / bare_i:8.2f}"
                      f"{ours_i / typed_i:9.2f}")


if __name__ == "__main__":
    os.environ.setdefault("PYTHONHASHSEED", "0")
    main()
