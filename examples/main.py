"""Loads the example network, lists some of its elements, edits one pipe and saves the model.

    python examples/main.py [output file]   (default: looped_edited.inp in the current folder)
"""
import os
import sys

import _pyqulsim2025 as sim

EXAMPLES = os.path.dirname(os.path.abspath(__file__))
LINK, NODE = 1, 2  # element type codes of our engine: all links, all nodes


def text(value: bytes) -> str:
    return value.decode("ascii")


def show_nodes(count: int) -> None:
    print(f"{'node':6}{'x':>10}{'y':>10}{'elevation':>11}{'demand':>9}")
    for num in range(1, count + 1):
        sid, _ = sim.getid(NODE, num)
        x, y, z, _ = sim.nodexyz(sid)
        print(f"{text(sid):6}{x:10.1f}{y:10.1f}{z:11.1f}{sim.nodeattr(sid, 'BASE_DEMAND'):9.2f}")


def show_links(count: int) -> None:
    print(f"\n{'link':6}{'from':>6}{'to':>6}{'length':>9}{'diameter':>10}{'points':>8}")
    for num in range(1, count + 1):
        sid, _ = sim.getid(LINK, num)
        ni, nf = sim.extrnodes(num)
        start, end = text(sim.getid(NODE, ni)[0]), text(sim.getid(NODE, nf)[0])
        points = sim.branchxylen(sid)
        print(f"{text(sid):6}{start:>6}{end:>6}{sim.branchattr(sid, 'LENGTH'):9.1f}"
              f"{sim.branchattr(sid, 'DIAMETER'):10.1f}{points:8d}")


def main() -> None:
    output = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "looped_edited.inp")
    status = sim.inivtofld(EXAMPLES)
    if status <= 0:
        raise SystemExit(f"the engine did not open (status {status})")
    try:
        print(f"engine opened, build date code {status}, version {sim.dll_version()}")
        if sim.cmd("LOAD looped.inp") != 0:
            raise SystemExit(f"loading failed: {text(sim.getvar('LAST_ERROR')[0])}")
        nodes, links = sim.nbobjects(NODE), sim.nbobjects(LINK)
        print(f"{text(sim.getvar('TITLE')[0])}\n{nodes} nodes, {links} links\n")
        show_nodes(nodes)
        show_links(links)

        xb, yb, _, _, nbpts = sim.branchxyzv("P5", "LENGTH", sim.branchxylen("P5"))
        print("\nP5 runs through " + ", ".join(f"({x:.0f}, {y:.0f})" for x, y in zip(xb[:nbpts], yb[:nbpts])))

        before = sim.branchattr("P6", "DIAMETER")
        if sim.setbranchattrbyid("P6", "DIAMETER", 150.0) != 0:
            raise SystemExit(f"editing failed: {text(sim.getvar('LAST_ERROR')[0])}")
        print(f"P6 diameter {before:.0f} -> {sim.branchattr('P6', 'DIAMETER'):.0f}")

        if sim.savefile(output, "") != 0:
            raise SystemExit(f"saving failed: {text(sim.getvar('LAST_ERROR')[0])}")
        print(f"model saved to {output}")
    finally:
        sim.closevto()
        print("engine closed")


if __name__ == "__main__":
    main()
