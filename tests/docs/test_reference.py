"""The API reference and the type stubs cover exactly the functions the modules offer.

The generators read the routine docstrings in a child process: reading one builds and keeps
it on the routine object, which this process's frame tests look at.
"""

import ast
import importlib.util
import os
import re
import subprocess
import sys
import types

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(ROOT, "tools")
sys.path.insert(0, TOOLS)

import api_reference  # noqa: E402
import declarations  # noqa: E402

MODULES = ("_pyqulsim2025", "_pyqulutl")


def stubbed_modules():
    """The two modules, and every other binding module whose stubs are installed beside them."""
    spec = importlib.util.find_spec("_pyqulsim2025")
    folder = os.path.dirname(spec.origin) if spec and spec.origin else ""
    others = [n[: -len("-stubs")] for n in os.listdir(folder) if n.endswith("-stubs")] if folder else []
    return sorted(set(MODULES) | set(others))


def run_tool(*args):
    """Runs a script of tools/ in a child process."""
    return subprocess.run([sys.executable, *args], capture_output=True, text=True, cwd=ROOT)


def reference_sections():
    """Function names of docs/api.md, by module heading."""
    sections, module = {}, None
    with open(api_reference.OUTPUT, encoding="utf-8") as file:
        for line in file:
            if line.startswith("## _"):
                module = sections.setdefault(line[3:].strip(), [])
            elif line.startswith("### ") and module is not None:
                module.append(line[4:].strip())
    return sections


def top_level_arguments(text):
    """Arguments of a signature's argument text, split at the commas outside parentheses."""
    args, depth, current = [], 0, ""
    for char in text:
        depth += {"(": 1, ")": -1}.get(char, 0)
        if char == "," and depth == 0:
            args.append(current)
            current = ""
        else:
            current += char
    return [arg for arg in args + [current] if arg]


def listed_signatures(module):
    """Argument names and whether each is optional, from the module docstring, by function."""
    listing = module.__doc__.split("Functions:", 1)[1].split("Module data:", 1)[0]
    signatures = {}
    for line in filter(lambda line: "(" in line, listing.splitlines()):
        call = line.split("=", 1)[1] if re.match(r"\s*[\w,]+ = ", line) else line
        name, args = call.strip().split("(", 1)
        signatures[name] = [(a.split("=")[0], "=" in a) for a in top_level_arguments(args[:-1])]
    return signatures


@pytest.mark.parametrize("name", MODULES)
def test_every_function_has_exactly_one_entry(name):
    module = pytest.importorskip(name)
    offered = declarations.function_names(module)
    routines = [n for n in dir(module) if type(getattr(module, n)).__name__ == "routine" and n != "pyqulsim"]
    assert offered and sorted(offered) == sorted(routines)
    assert reference_sections().get(name) == offered


def test_reference_is_what_the_generator_writes():
    pytest.importorskip("_pyqulsim2025")
    result = run_tool(os.path.join(TOOLS, "api_reference.py"), "--check")
    assert result.returncode == 0, result.stderr


@pytest.mark.parametrize(
    "change, named",
    [
        (lambda text: text.replace("\ngetall:", "\n# getall:"), "getall"),
        (lambda text: text + "\n[_pyqulutl]\nnot_a_function: nothing\n", "not_a_function"),
    ],
)
def test_generator_refuses_a_missing_or_unknown_line(tmp_path, change, named):
    pytest.importorskip("_pyqulsim2025")
    with open(api_reference.LINES, encoding="utf-8") as file:
        lines = tmp_path / "lines.txt"
        lines.write_text(change(file.read()), encoding="utf-8")
    result = run_tool(os.path.join(TOOLS, "api_reference.py"), "--check", "--lines", str(lines))
    assert result.returncode != 0 and named in result.stderr


def module_docstring(name):
    """A binding module's docstring, read in a child process: modules of one engine library
    name and different levels cannot share a process."""
    result = subprocess.run([sys.executable, "-c", f"import {name}, sys; sys.stdout.write({name}.__doc__)"],
                            capture_output=True, text=True, cwd=ROOT)
    assert result.returncode == 0, result.stderr
    return result.stdout


@pytest.fixture(scope="module", params=stubbed_modules())
def stub(request, tmp_path_factory):
    """Module (its file and docstring), installed stub text and freshly generated stub text."""
    spec = importlib.util.find_spec(request.param)
    if spec is None or not spec.origin:
        pytest.skip(f"{request.param} is not installed")
    module = types.SimpleNamespace(__file__=spec.origin, __doc__=module_docstring(request.param))
    path = os.path.join(os.path.dirname(module.__file__), f"{request.param}-stubs", "__init__.pyi")
    assert os.path.isfile(path), f"no stubs installed for {request.param}"
    with open(path, encoding="ascii") as file:
        installed = file.read()
    folder = tmp_path_factory.mktemp("stubs")
    result = run_tool(os.path.join(TOOLS, "stubs.py"), module.__file__, str(folder))
    assert result.returncode == 0, result.stderr
    with open(folder / f"{request.param}-stubs" / "__init__.pyi", encoding="ascii") as file:
        return module, installed, file.read()


def test_installed_stubs_are_generated_from_the_built_module(stub):
    _, installed, generated = stub
    assert installed == generated


def test_stubs_declare_every_function_with_its_arguments(stub):
    module, installed, _ = stub
    defs = {node.name: node.args for node in ast.parse(installed).body if isinstance(node, ast.FunctionDef)}
    signatures = listed_signatures(module)
    assert sorted(defs) == sorted(signatures)
    for name, args in signatures.items():
        assert [a.arg for a in defs[name].args] == [arg for arg, _ in args], name
        assert len(defs[name].defaults) == sum(optional for _, optional in args), name


@pytest.mark.parametrize(
    "line",
    [
        "def getid(typelt: int, num: int) -> tuple[bytes, int]: ...",
        "def closevto() -> None: ...",
        "def inivtofld(folder: str | bytes | None = ...) -> int: ...",
        "def getall(typelt: int, attr: str | bytes, nbval: int) -> NDArray[np.float32]: ...",
        "def getselect(nbelt: int) -> NDArray[np.int32]: ...",
        "def setdensity(tval: ArrayLike, dval: ArrayLike, nbval: int | None = ...) -> int: ...",
        "pyqulsim: _ModuleData",
    ],
)
def test_stub_lines_follow_the_kinds(line):
    module = pytest.importorskip("_pyqulsim2025")
    path = os.path.join(os.path.dirname(module.__file__), "_pyqulsim2025-stubs", "__init__.pyi")
    with open(path, encoding="ascii") as file:
        assert line in file.read().splitlines()


def test_package_is_marked_typed():
    pyqul = pytest.importorskip("pyqul")
    assert os.path.isfile(os.path.join(os.path.dirname(pyqul.__file__), "py.typed"))


def test_examples_pass_strict_type_checking(tmp_path):
    if importlib.util.find_spec("mypy") is None:
        pytest.skip("mypy is not installed")
    examples = os.path.join(ROOT, "examples")
    result = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--cache-dir", str(tmp_path), examples],
        capture_output=True, text=True, cwd=tmp_path,
    )
    assert result.returncode == 0, result.stdout + result.stderr
    assert "Success: no issues found" in result.stdout
