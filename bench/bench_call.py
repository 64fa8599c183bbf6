"""Cost of one binding call, shape by shape, against bare C functions making the same engine call.

Builds, in a temporary folder, the bare module (bare.c) against the installed engine library
and, when NumPy's f2py and a C compiler are at hand, a module that f2py generates from the same
signatures (f2py.pyf, f2py.c). Then, with the example network loaded, it measures every shape
of call in each module, in the same run:

- wall time: ns per call, the best of several runs, net of an empty loop;
- with --callgrind: instructions per call under valgrind's callgrind (repeatable where wall time
  is not), counted only around each loop and net of an empty loop.

Columns: ours; bare, the METH_FASTCALL function (the interpreter inlines calls to its built-in
function type); bare type, the same function behind a vectorcall type of its own, the least
any callable object type can cost; ratio, ours over bare type; f2py over bare type.

    python bench/bench_call.py [--callgrind] [--markdown]
"""
import argparse
import importlib
import glob
import os
import pathlib
import re
import subprocess
import sys
import sysconfig
import tempfile
import timeit

HERE = pathlib.Path(__file__).resolve().parent
NETWORK = HERE.parent / "examples" / "looped.inp"

# (label, call, calls per wall-time run, calls per callgrind loop). The calls name the
# functions plainly; each module provides them under these names.
SHAPES = [
    ("nbobjects(2)", "nbobjects(2)", 200_000, 20_000),
    ("getid(2, 1)", "getid(2, 1)", 200_000, 20_000),
    ("nodeattr(b'J1', b'ELEVATION')", "nodeattr(b'J1', b'ELEVATION')", 200_000, 20_000),
    ("nodeattr('J1', 'ELEVATION')", "nodeattr('J1', 'ELEVATION')", 200_000, 20_000),
    ("nbobjects(typelt=2)", "nbobjects(typelt=2)", 200_000, 20_000),
    ("setdensity(t, d), float32[10]", "setdensity(t10, d10)", 200_000, 20_000),
    ("getall(2, b'ELEVATION', 10)", "getall(2, b'ELEVATION', 10)", 200_000, 20_000),
    ("setdensity(t, d), float32[10^5]", "setdensity(t5, d5)", 2_000, 200),
    ("getall(2, b'ELEVATION', 10^6)", "getall(2, b'ELEVATION', 1000000)", 200, 20),
]
SIDES = ["ours", "bare", "bare type", "f2py"]


# The binding module measured; --module names another, of any level.
MODULE = "_pyqulsim2025"


def engine_library():
    """The engine build that the measured module loads."""
    from pyqul import probe

    return pathlib.Path(probe.library_path(MODULE))


def compile_module(folder, name, sources, includes=()):
    """Compiles C `sources` into the extension module `name` in `folder`, linked to the engine."""
    import numpy

    engine = engine_library()
    target = folder / f"{name}{sysconfig.get_config_var('EXT_SUFFIX')}"
    flags = [f"-I{path}" for path in (sysconfig.get_paths()["include"], numpy.get_include(), *includes)]
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", *flags, *map(str, sources), f"-L{engine.parent}",
                    f"-l:{engine.name}", f"-Wl,-rpath,{engine.parent}", "-o", str(target)], check=True,
                   capture_output=True)


def build_f2py(folder):
    """Generates and compiles the f2py module; False when f2py or the compiler is missing."""
    try:
        import numpy.f2py

        subprocess.run([sys.executable, "-m", "numpy.f2py", str(HERE / "f2py.pyf")], cwd=folder, check=True,
                       capture_output=True)
        runtime = pathlib.Path(numpy.f2py.__file__).parent / "src"
        compile_module(folder, "_f2pybench", [folder / "_f2pybenchmodule.c", runtime / "fortranobject.c",
                                               HERE / "f2py.c"], [runtime])
        return True
    except (ImportError, OSError, subprocess.CalledProcessError):
        return False


def namespaces(folder, with_f2py):
    """The functions of each side under the plain names, with the engine open on the example."""
    import numpy as np

    sys.path.insert(0, str(folder))
    import _bare

    ours = importlib.import_module(MODULE)
    assert ours.inivto() > 0 and ours.cmd(f'LOAD "{NETWORK}"') == 0
    # t10, d10: ten elements; t5, d5: 10^5 elements.
    data = {f"{array}{name}": np.linspace(1.0, 2.0, size, dtype=np.float32)
            for array in "td" for name, size in (("10", 10), ("5", 10**5))}
    names = ["nbobjects", "getid", "nodeattr", "setdensity", "getall"]
    sides = {"ours": {n: getattr(ours, n) for n in names},
             "bare": {n: getattr(_bare, n) for n in names},
             "bare type": {n: getattr(_bare, "vc_" + n) for n in names}}
    if with_f2py:
        import _f2pybench

        sides["f2py"] = {n: getattr(_f2pybench, n) for n in names}
    return {side: dict(functions, **data, collect=_bare.collect) for side, functions in sides.items()}


def loop(call, namespace):
    """A function running `call` n times, its names read as globals like a script's."""
    code = f"def run(n):\n    for _ in range(n):\n        {call}\n"
    scope = dict(namespace)
    exec(code, scope)
    return scope["run"]


def wall_times(spaces):
    """ns per call, net of the empty loop, by shape and side."""
    results = {}
    for label, call, number, _ in SHAPES:
        for side, space in spaces.items():
            run, empty = loop(call, space), loop("pass", space)
            best = min(timeit.repeat(lambda: run(number), repeat=7, number=1))
            base = min(timeit.repeat(lambda: empty(number), repeat=7, number=1))
            results[label, side] = (best - base) / number * 1e9
    return results


def measure_instructions(spaces):
    """Runs inside callgrind: counts each loop and an empty loop of the same length, by label."""
    for label, call, _, count in SHAPES:
        for side, space in spaces.items():
            for name, body in ((f"{label}|{side}", call), (f"{label}|{side}|empty", "pass")):
                run = loop(f"{body}", space)
                run(max(count // 10, 2))  # warm up: specialised bytecode, caches, allocator
                space["collect"](True, name)
                run(count)
                space["collect"](False, name)


def instructions(folder, with_f2py):
    """Instructions per call, net of the empty loop, by shape and side, counted by callgrind."""
    counts = {}
    with tempfile.TemporaryDirectory() as out:
        # NumPy's BLAS threads spin while idle; one thread keeps the count repeatable.
        env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
        args = [sys.executable, __file__, "--module", MODULE, "--inside-callgrind", str(folder)]
        args += ["--f2py"] if with_f2py else []
        args += sys.argv[sys.argv.index("--only"):][:2] if "--only" in sys.argv else []
        subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no", f"--callgrind-out-file={out}/cg.out",
                        *args], check=True, capture_output=True, env=env)
        for path in glob.glob(f"{out}/cg.out*"):
            text = pathlib.Path(path).read_text(errors="replace")
            desc = re.search(r"^desc: Trigger: Client Request: (.*)$", text, re.M)
            total = re.search(r"^(?:summary|totals): (\d+)", text, re.M)
            if desc and total:
                counts[desc.group(1)] = int(total.group(1))
    return {(label, side): (counts[f"{label}|{side}"] - counts[f"{label}|{side}|empty"]) / count
            for label, _, _, count in SHAPES for side in SIDES if f"{label}|{side}" in counts}


def table(title, values, unit, markdown):
    sides = [side for side in SIDES if any((label, side) in values for label, *_ in SHAPES)]
    header = ["shape", *sides, "ours/bare", "ratio"] + (["f2py ratio"] if "f2py" in sides else [])
    rows = []
    for label, *_ in SHAPES:
        v = {side: values[label, side] for side in sides}
        row = [label, *(f"{v[side]:,.0f}" if unit == "instructions" else f"{v[side]:,.1f}" for side in sides),
               f"{v['ours'] / v['bare']:.2f}", f"{v['ours'] / v['bare type']:.2f}"]
        if "f2py" in sides:
            row.append(f"{v['f2py'] / v['bare type']:.2f}")
        rows.append(row)
    print(f"\n{title} ({unit} per call; ratio = ours / bare type)")
    if markdown:
        print("| " + " | ".join(header) + " |\n|" + "---|" + "---:|" * (len(header) - 1))
        for row in rows:
            print("| " + " | ".join(row) + " |")
        return
    widths = [max(len(str(r[i])) for r in [header, *rows]) for i in range(len(header))]
    for row in [header, *rows]:
        print("  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w) for i, (c, w) in enumerate(zip(row, widths))))


def main():
    global MODULE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--callgrind", action="store_true", help="also count instructions with valgrind")
    parser.add_argument("--markdown", action="store_true", help="print the tables in Markdown")
    parser.add_argument("--no-wall", action="store_true", help="skip the wall times")
    parser.add_argument("--only", metavar="TEXT", help="measure only the shapes whose label holds TEXT")
    parser.add_argument("--module", default=MODULE, help="the binding module to measure (default: %(default)s)")
    parser.add_argument("--inside-callgrind", metavar="FOLDER", help=argparse.SUPPRESS)
    parser.add_argument("--f2py", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    MODULE = options.module
    if options.only:
        SHAPES[:] = [shape for shape in SHAPES if options.only in shape[0]]
    if options.inside_callgrind:
        measure_instructions(namespaces(pathlib.Path(options.inside_callgrind), options.f2py))
        return
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        compile_module(folder, "_bare", [HERE / "bare.c"])
        with_f2py = build_f2py(folder)
        if not with_f2py:
            print("f2py module not built (NumPy's f2py or a C compiler missing): no f2py column")
        print(f"Python {sys.version.split()[0]}")
        if not options.no_wall:
            table("wall time", wall_times(namespaces(folder, with_f2py)), "ns", options.markdown)
        if options.callgrind:
            table("callgrind", instructions(folder, with_f2py), "instructions", options.markdown)


if __name__ == "__main__":
    os.environ.setdefault("PYTHONHASHSEED", "0")
    main()
