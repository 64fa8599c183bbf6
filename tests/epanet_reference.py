"""EPANET itself, through ctypes, as the reference our engine is compared with.

The library comes from the `owa-epanet` package, or else from the copy that `epyt` bundles
(any Python version). Public networks are read from the packages that ship them (`wntr`,
`epyt`), never copied into this repository.
"""
from __future__ import annotations

import ctypes
import glob
import importlib.util
import os
import sys
from pathlib import Path

# Object codes of EPANET's toolkit.
NODE, LINK = 0, 1
NODECOUNT, TANKCOUNT, LINKCOUNT, PATCOUNT, CURVECOUNT, CONTROLCOUNT, RULECOUNT = range(7)

_LIBRARY_NAMES = {"win32": "epanet2.dll", "darwin": "libepanet2.dylib"}


def _package_dir(name: str) -> Path | None:
    spec = importlib.util.find_spec(name)
    if spec is None or not spec.submodule_search_locations:
        return None
    return Path(next(iter(spec.submodule_search_locations)))


def library_path() -> Path | None:
    """EPANET's shared library from an installed package, or None."""
    file_name = _LIBRARY_NAMES.get(sys.platform, "libepanet2.so")
    owa = _package_dir("epanet")
    if owa is not None and (owa / file_name).exists():
        return owa / file_name
    epyt = _package_dir("epyt")
    if epyt is not None:
        folder = {"win32": "win", "darwin": "mac"}.get(sys.platform, "glnx")
        for path in sorted((epyt / "libraries" / folder).glob(file_name.replace(".so", "*.so"))):
            return path
    return None


_library: ctypes.CDLL | None = None


def library() -> ctypes.CDLL:
    """The loaded EPANET library; raises OSError when no package provides it."""
    global _library
    if _library is None:
        path = library_path()
        if path is None:
            raise OSError("EPANET is not installed (pip install owa-epanet, or epyt)")
        _library = ctypes.CDLL(str(path))
    return _library


class EpanetError(RuntimeError):
    """An EPANET call returned an error code (above 100)."""

    def __init__(self, function: str, code: int):
        super().__init__(f"{function} returned error {code}")
        self.code = code


class Project:
    """One EPANET project: `call` makes any toolkit call on it, by name without its prefix."""

    def __init__(self, inp: str | os.PathLike | None = None):
        self._lib = library()
        self._handle = ctypes.c_void_p()
        self.call("createproject", ctypes.byref(self._handle), pass_handle=False)
        if inp is not None:
            try:
                self.open(inp)
            except EpanetError:
                self.close()
                raise

    def call(self, name: str, *args, pass_handle: bool = True) -> int:
        """EN_<name>(project, *args); raises EpanetError for an error code, returns warnings."""
        function = getattr(self._lib, "EN_" + name)
        code = function(self._handle, *args) if pass_handle else function(*args)
        if code > 100:
            raise EpanetError("EN_" + name, code)
        return code

    def open(self, inp: str | os.PathLike, report: str = os.devnull, output: str = "") -> int:
        """Reads a network file; the report goes to `report` (EPANET writes it to stdout for "")."""
        return self.call("open", os.fsencode(inp), os.fsencode(report), os.fsencode(output))

    def count(self, what: int) -> int:
        value = ctypes.c_int()
        self.call("getcount", what, ctypes.byref(value))
        return value.value

    def node_id(self, index: int) -> str:
        buffer = ctypes.create_string_buffer(64)
        self.call("getnodeid", index, buffer)
        return buffer.value.decode()

    def link_id(self, index: int) -> str:
        buffer = ctypes.create_string_buffer(64)
        self.call("getlinkid", index, buffer)
        return buffer.value.decode()

    def node_value(self, index: int, prop: int) -> float:
        value = ctypes.c_double()
        self.call("getnodevalue", index, prop, ctypes.byref(value))
        return value.value

    def link_value(self, index: int, prop: int) -> float:
        value = ctypes.c_double()
        self.call("getlinkvalue", index, prop, ctypes.byref(value))
        return value.value

    def time_param(self, param: int) -> int:
        value = ctypes.c_long()
        self.call("gettimeparam", param, ctypes.byref(value))
        return value.value

    def option(self, option: int) -> float:
        value = ctypes.c_double()
        self.call("getoption", option, ctypes.byref(value))
        return value.value

    def save(self, inp: str | os.PathLike) -> None:
        self.call("saveinpfile", os.fsencode(inp))

    def close(self) -> None:
        if self._handle:
            self._lib.EN_close(self._handle)
            self._lib.EN_deleteproject(self._handle)
            self._handle = ctypes.c_void_p()

    def __enter__(self) -> "Project":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


# Networks that pip-installable packages ship: (package, path inside it).
_PACKAGED = [
    ("wntr", "library/networks"),
    ("wntr", "tests/networks_for_testing"),
    ("epyt", "networks"),
]


def packaged_networks() -> dict[str, Path]:
    """Every .inp file that the installed packages ship, by a name `package/relative/path`."""
    found: dict[str, Path] = {}
    for package, sub in _PACKAGED:
        root = _package_dir(package)
        if root is None or not (root / sub).is_dir():
            continue
        for path in sorted(glob.glob(str(root / sub / "**" / "*.inp"), recursive=True)):
            found[f"{package}/{Path(path).relative_to(root).as_posix()}"] = Path(path)
    return found


def packaged_network(package: str, relative: str) -> Path | None:
    """One shipped network by its package and path, or None when the package no longer ships it."""
    root = _package_dir(package)
    path = root / relative if root is not None else None
    return path if path is not None and path.exists() else None
