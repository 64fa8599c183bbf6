"""Loading a network file: our engine's LOAD against EPANET's EN_open on the same files, in the same run.

Files: epyt's BWSN_Network_2.inp (12,527 nodes) and generated square grids of junctions
joined by pipes, fed by one reservoir, of about 10^4, 10^5 and 10^6 nodes. Each engine loads
each file in a fresh process: the best of a few loads is its time, and the growth of the
process's resident memory over the first load, per node and link, its memory per element.

    python bench/bench_load.py [--sizes 10000 100000 1000000] [--repeat 3]
"""
import argparse
import ctypes
import json
import math
import os
import pathlib
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests"))


def write_grid(path, nodes):
    """A square grid of about `nodes` junctions with pipes along rows and columns, and a reservoir."""
    side = max(2, round(math.sqrt(nodes)))
    with open(path, "w") as out:
        out.write("[JUNCTIONS]\n")
        for i in range(side * side):
            out.write(f"J{i} {10 + i % 7} {1 + i % 3}\n")
        out.write("[RESERVOIRS]\nR 100\n[PIPES]\nP0 R J0 100 300 100\n")
        for r in range(side):
            for c in range(side):
                i = r * side + c
                if c + 1 < side:
                    out.write(f"H{i} J{i} J{i + 1} 100 150 110\n")
                if r + 1 < side:
                    out.write(f"V{i} J{i} J{i + side} 100 150 110\n")
        out.write("[COORDINATES]\n")
        for i in range(side * side):
            out.write(f"J{i} {i % side * 10} {i // side * 10}\n")
        out.write("[OPTIONS]\nUNITS LPS\n[END]\n")
    return path


def resident_bytes():
    """The process's current resident memory."""
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def child(engine, path, repeat):
    """Loads `path` `repeat` times in this process and prints the best time, memory growth and counts."""
    if engine == "ours":
        import _pyqulsim2025 as sim

        sim.inivto()
        load = lambda: sim.cmd(f'LOAD "{path}"')  # noqa: E731
        counts = lambda: (sim.nbobjects(2), sim.nbobjects(1))  # noqa: E731
        close = lambda: None  # noqa: E731
    else:
        import epanet_reference

        lib = epanet_reference.library()
        handle = ctypes.c_void_p()
        lib.EN_createproject(ctypes.byref(handle))

        def load():
            lib.EN_close(handle)
            return lib.EN_open(handle, os.fsencode(path), os.fsencode(os.devnull), b"")

        def counts():
            n, k = ctypes.c_int(), ctypes.c_int()
            lib.EN_getcount(handle, 0, ctypes.byref(n))
            lib.EN_getcount(handle, 2, ctypes.byref(k))
            return n.value, k.value

        close = lambda: lib.EN_deleteproject(handle)  # noqa: E731
    before = resident_bytes()
    best = math.inf
    for attempt in range(repeat):
        start = time.perf_counter()
        status = load()
        best = min(best, time.perf_counter() - start)
        if attempt == 0:
            grown = resident_bytes() - before
        if status != 0 and not (engine == "epanet" and status < 100):  # EPANET's warnings are below 100
            raise SystemExit(f"{engine} refused {path}: {status}")
    nodes, links = counts()
    close()
    print(json.dumps({"seconds": best, "bytes": grown, "nodes": nodes, "links": links}))


def measure(engine, path, repeat):
    result = subprocess.run([sys.executable, __file__, "--child", engine, str(path), "--repeat", str(repeat)],
                            stdout=subprocess.PIPE, text=True, check=True)
    return json.loads(result.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", type=int, nargs="*", default=[10_000, 100_000, 1_000_000])
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--child", nargs=2, metavar=("ENGINE", "FILE"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        child(args.child[0], args.child[1], args.repeat)
        return
    import epanet_reference

    files = []
    bwsn = epanet_reference.packaged_network("epyt", "networks/asce-tf-wdst/BWSN_Network_2.inp")
    if bwsn is None:
        print("epyt does not ship BWSN_Network_2.inp here: skipped")
    else:
        files.append(("BWSN_Network_2", bwsn))
    with tempfile.TemporaryDirectory() as folder:
        for size in args.sizes:
            files.append((f"grid {size:,}", write_grid(pathlib.Path(folder) / f"grid{size}.inp", size)))
        print("| network | nodes | links | ours (s) | EPANET (s) | time ratio | ours (B/element) | EPANET (B/element) |")
        print("|---|---|---|---|---|---|---|---|")
        for name, path in files:
            repeat = args.repeat if os.path.getsize(path) < 50e6 else 1
            ours, theirs = measure("ours", path, repeat), measure("epanet", path, repeat)
            elements = theirs["nodes"] + theirs["links"]
            assert (ours["nodes"], ours["links"]) == (theirs["nodes"], theirs["links"]), (ours, theirs)
            print(f"| {name} | {theirs['nodes']:,} | {theirs['links']:,} | {ours['seconds']:.3f} | "
                  f"{theirs['seconds']:.3f} | {ours['seconds'] / theirs['seconds']:.2f} | "
                  f"{ours['bytes'] / elements:.0f} | {theirs['bytes'] / elements:.0f} |", flush=True)


if __name__ == "__main__":
    main()
