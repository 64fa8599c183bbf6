"""Reads the functions of a built module from its docstrings, which its declarations render."""

from __future__ import annotations

import importlib.util
import re
import sys
from dataclasses import dataclass
from types import ModuleType

ARRAY = re.compile(r"rank-(\d) array\('(\w)'\) with bounds \(([^)]*)\)")
TEXT = re.compile(r"string\(len=(-?\d+)\)")


@dataclass(frozen=True)
class Param:
    """One argument or result: its name, its docstring kind and, for an optional one, its default."""

    name: str
    kind: str
    optional: bool = False
    default: str = ""

    @property
    def array(self) -> tuple[int, str, str] | None:
        """Rank, type letter and bounds of an array kind, None for a scalar or a text."""
        match = ARRAY.search(self.kind)
        return (int(match[1]), match[2], match[3]) if match else None

    @property
    def text_length(self) -> int | None:
        """Declared length of a text kind (-1: any length), None for another kind."""
        match = TEXT.search(self.kind)
        return int(match[1]) if match else None


@dataclass(frozen=True)
class Function:
    """A function as its docstring shows it: signature line, arguments and results."""

    name: str
    signature: str
    args: tuple[Param, ...]
    results: tuple[Param, ...]


def load(name: str, path: str | None = None) -> ModuleType:
    """Imports module `name`, from the file `path` when given (a module just built)."""
    if path is None:
        return importlib.import_module(name)
    spec = importlib.util.spec_from_file_location(name, path)
    if spec is None or spec.loader is None:
        raise ImportError(f"cannot load {name} from {path}")
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    return module


def function_names(module: ModuleType) -> list[str]:
    """Names of the module's functions in the order of its module docstring."""
    listing = (module.__doc__ or "").split("Functions:", 1)[-1].split("Module data:", 1)[0]
    matches = (re.search(r"(\w+)\(", line) for line in listing.splitlines())
    return [match[1] for match in matches if match]


def _sections(doc: str) -> dict[str, list[str]]:
    """Lines of each underlined section of a routine docstring."""
    sections: dict[str, list[str]] = {}
    lines = doc.splitlines()
    current: list[str] | None = None
    for index, line in enumerate(lines):
        if index + 1 < len(lines) and lines[index + 1] and set(lines[index + 1]) == {"-"}:
            current = sections.setdefault(line.strip(), [])
        elif current is not None and line and set(line) != {"-"}:
            current.append(line)
    return sections


def _params(lines: list[str], optional: bool) -> list[Param]:
    """Entries `name : kind`, each with its indented `Default:` line if any."""
    params: list[Param] = []
    for line in lines:
        if line.startswith(" "):
            default = line.strip().removeprefix("Default:").strip()
            last = params[-1]
            params[-1] = Param(last.name, last.kind, last.optional, default)
            continue
        name, kind = (part.strip() for part in line.split(" : ", 1))
        kind = kind.removeprefix("input ")
        is_optional = optional or kind.endswith(", optional")
        params.append(Param(name, kind.removesuffix(", optional"), is_optional))
    return params


def describe(module: ModuleType, name: str) -> Function:
    """The function `name` of `module` read from its routine docstring."""
    doc = getattr(module, name).__doc__ or ""
    sections = _sections(doc)
    args = _params(sections.get("Parameters", []), False) + _params(sections.get("Other Parameters", []), True)
    return Function(name, doc.splitlines()[0], tuple(args), tuple(_params(sections.get("Returns", []), False)))


def functions(module: ModuleType) -> list[Function]:
    """Every function of the module, in module docstring order."""
    return [describe(module, name) for name in function_names(module)]
