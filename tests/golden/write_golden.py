"""Writes the golden docstrings of the binding modules: each module's docstring, then every
routine's, in the module's order. Run it once from the installed modules, review the files line
by line, and commit them; tests compare the modules with them.

    python tests/golden/write_golden.py [module ...]

Each module is read in a process of its own: modules of one engine library name and different
levels cannot share a process.
"""
import importlib
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
MODULES = ["_pyqulsim2025", "_pyqul_th2025", "_pyqulsim", "_pyqulsim2023", "_pyqulsim2022", "_pyqulsim_alt",
           "_pyqulsim2021", "_pyqulsim2020"]


def golden_path(name):
    return HERE / f"{name}.txt"


def render(module):
    """The module docstring, then each routine's name on a line of its own and its docstring."""
    routines = [name for name in vars(module) if not name.startswith("_") and name != "pyqulsim"]
    parts = [module.__doc__ + "\n"]
    parts += [f"==== {name}\n{getattr(module, name).__doc__}" for name in routines]
    return "".join(parts)


def main(names):
    for name in names or MODULES:
        text = subprocess.run([sys.executable, __file__, "--render", name], capture_output=True, text=True,
                              check=True).stdout
        golden_path(name).write_text(text, newline="\n")
        print(f"wrote {golden_path(name).name}")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--render"]:
        sys.stdout.write(render(importlib.import_module(sys.argv[2])))
    else:
        main(sys.argv[1:])
