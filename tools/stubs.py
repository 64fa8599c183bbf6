"""Writes the type stubs of a built module, `<name>-stubs/__init__.pyi`, from its docstrings.

    python tools/stubs.py MODULE_FILE OUTPUT_FOLDER [LIBRARY_FOLDER ...]

The module is imported from MODULE_FILE (its name is the file name up to the first dot). On
Windows the LIBRARY_FOLDERs (where the engine library was built) are searched for the
libraries it loads, which elsewhere the module's build-time search path finds.
"""

from __future__ import annotations

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import declarations  # noqa: E402
from declarations import Function, Param  # noqa: E402

ARRAY_TYPES = {"f": "NDArray[np.float32]", "d": "NDArray[np.float64]", "i": "NDArray[np.int32]"}
SCALAR_RESULTS = {"int": "int", "float": "float"}
SCALAR_ARGS = {"int": "int", "float": "float"}


def argument_type(param: Param) -> str:
    """Type of an argument: numbers, any text (str or bytes), anything NumPy turns into an array."""
    if param.array:
        return "ArrayLike"
    if param.text_length is not None:
        return "str | bytes"
    return SCALAR_ARGS[param.kind]


def result_type(param: Param) -> str:
    """Type of a result: int, float, bytes or a NumPy array of the declared element type."""
    if param.array:
        return ARRAY_TYPES[param.array[1]]
    if param.text_length is not None:
        return "bytes"
    return SCALAR_RESULTS[param.kind]


def stub_line(function: Function) -> str:
    """The `def` line of one function."""
    args = ", ".join(
        f"{arg.name}: {argument_type(arg)}" + (" | None = ..." if arg.optional else "") for arg in function.args
    )
    results = [result_type(result) for result in function.results]
    returns = "None" if not results else results[0] if len(results) == 1 else f"tuple[{', '.join(results)}]"
    return f"def {function.name}({args}) -> {returns}: ..."


def stub(module_name: str, module: object) -> str:
    """The whole stub text of a module."""
    lines = [
        f'"""Type stubs of {module_name}, generated from its docstrings."""',
        "",
        "import numpy as np",
        "from numpy.typing import ArrayLike, NDArray",
        "",
        "__version__: str",
        "__f2py_numpy_version__: str",
    ]
    if hasattr(module, "pyqulsim"):
        fields = [line.split(" : ")[0] for line in (module.pyqulsim.__doc__ or "").splitlines() if " : " in line]
        lines += [f"__{module_name.lstrip('_')}_error: type[Exception]", "", "class _ModuleData:"]
        lines += [f"    {field}: NDArray[np.int32]" for field in fields]
        lines += ["", "pyqulsim: _ModuleData"]
    lines.append("")
    lines += [stub_line(function) for function in declarations.functions(module)]  # type: ignore[arg-type]
    return "\n".join(lines) + "\n"


def main() -> None:
    module_file, output, libraries = sys.argv[1], sys.argv[2], sys.argv[3:]
    if sys.platform == "win32":
        for folder in libraries:
            os.add_dll_directory(folder)
    name = os.path.basename(module_file).split(".", 1)[0]
    module = declarations.load(name, module_file)
    folder = os.path.join(output, f"{name}-stubs")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "__init__.pyi"), "w", encoding="ascii") as file:
        file.write(stub(name, module))


if __name__ == "__main__":
    main()
