"""Binding modules built against a user's own engine library record it by file name and find the
installed copy through their run-time search path, wherever the package is installed.

The user's library is a fake one, compiled here from the engine calls of engine.h; the real-engine
build of `_pyqulsim2025` and its installation happen in a temporary folder.
"""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from fake_engine import ENGINE_DIR, write_fake_engine

ROOT = Path(__file__).resolve().parents[2]
MODULE = "_pyqulsim2025"
LEVEL = 2025
ENGINE = "VtoWin32"
OPEN_CODE = 20240417
RESULTS = {"VBOpenVortelo": OPEN_CODE, "VBOpenVorteloFld": OPEN_CODE, "VersionVortelo": 731,
           "GetNbObjects": 42, "GetUnitCoef": 2.5}

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="checks ELF dependencies")


def _tool(*names):
    """The first of `names` found on the PATH; skips the test when none is."""
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    pytest.skip(f"{' or '.join(names)} not available")


def _run(args, **kwargs):
    result = subprocess.run([str(arg) for arg in args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, check=False, **kwargs)
    assert result.returncode == 0, f"{' '.join(map(str, args))} failed:\n{result.stdout}"
    return result.stdout


def dynamic_entries(library: Path) -> dict[str, list[str]]:
    """The NEEDED, SONAME, RPATH and RUNPATH entries of an ELF file's dynamic section."""
    entries: dict[str, list[str]] = {"NEEDED": [], "SONAME": [], "RPATH": [], "RUNPATH": []}
    for tag, value in re.findall(r"\((NEEDED|SONAME|RPATH|RUNPATH)\)[^\[]*\[([^\]]*)\]",
                                 _run([_tool("readelf"), "-d", library])):
        entries[tag].append(value)
    return entries


def engine_copies(module: Path) -> dict[str, Path]:
    """The dependencies of `module` that its run-time search path finds inside the installed
    package, with the file found for each. No dependency may name a folder, and every search
    folder must be relative to the module's own."""
    entries = dynamic_entries(module)
    assert not [name for name in entries["NEEDED"] if "/" in name], entries["NEEDED"]
    folders = [folder for entry in entries["RUNPATH"] + entries["RPATH"] for folder in entry.split(":")]
    assert folders and all(folder.startswith("$ORIGIN/") for folder in folders), folders
    copies = {}
    for name in entries["NEEDED"]:
        found = [module.parent / folder.removeprefix("$ORIGIN/") / name for folder in folders]
        found = [path for path in found if path.is_file()]
        if found:
            copies[name] = found[0]  # the loader takes the first folder that holds it
    return copies


def _build_fake_engine(folder: Path, file_name: str, soname: str | None) -> None:
    """Compiles the fake engine into `folder` as `file_name`, with `soname` if given; a file with
    a SONAME gets the link libVtoWin32.so beside it, as versioned libraries are laid out."""
    compiler = _tool("cc", "gcc", "clang")
    folder.mkdir()
    source = write_fake_engine(folder / "fake_engine.c", compiler, LEVEL, RESULTS)
    output = folder / file_name
    args = [compiler, "-shared", "-fPIC", "-fvisibility=hidden", f"-I{ENGINE_DIR}", "-o", output, source]
    _run(args + ([f"-Wl,-soname,{soname}"] if soname else []))
    if soname:
        (folder / f"lib{ENGINE}.so").symlink_to(file_name)
    assert dynamic_entries(output)["SONAME"] == ([soname] if soname else [])


def _build_and_install(engine: Path, engine_name: str, build: Path, site: Path) -> None:
    """Configures the project against the engine folder (and library name, when not empty),
    builds the module only and installs the module and the engine copy into `site`."""
    cmake = _tool("cmake")
    configure = [cmake, "-S", ROOT, "-B", build, f"-DPYQUL_ENGINE_DIR={engine}",
                 f"-DPYQUL_ENGINE_NAME={engine_name}", "-DPYQUL_MODULES=_pyqulsim2025",
                 f"-DPython_EXECUTABLE={sys.executable}"]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    _run(configure)
    _run([cmake, "--build", build, "--target", MODULE, "-j2"])
    for component in (f"pyqul_engine_{ENGINE}", MODULE):
        _run([cmake, "--install", build, "--prefix", site, "--component", component])


# Run in a fresh interpreter that sees the fake site folder first: which files it loaded, and
# what a few calls answer.
_PROBE_SCRIPT = textwrap.dedent(f"""
    import sys
    sys.path.insert(0, sys.argv[1])
    import {MODULE} as sim
    maps = open("/proc/self/maps").read().split()
    print(sim.__file__)
    print(sorted({{path for path in maps if "{ENGINE}" in path}}))
    print(sim.inivto(), int(sim.pyqulsim.vers_quldll), sim.dll_version(), sim.nbobjects(1),
          sim.getunitval(b"Q"))
""")


@pytest.fixture(scope="module")
def build_folder(tmp_path_factory):
    """One build folder for the cases below: each configures it again with its own engine
    folder, as a kept build folder is, so later cases only link the module again."""
    return tmp_path_factory.mktemp("real_engine_build")


# The user's library: its file, its SONAME, and the library name given to the build.
LIBRARIES = [
    pytest.param(f"lib{ENGINE}.so", None, "", id="no-soname"),
    pytest.param(f"lib{ENGINE}.so.3", f"lib{ENGINE}.so.3", "", id="soname-versioned-file"),
    pytest.param(f"{ENGINE}.so", None, f"{ENGINE}.so", id="no-soname-no-prefix"),
]


@pytest.mark.parametrize("file_name, soname, engine_name", LIBRARIES)
def test_module_records_engine_by_name_and_loads_installed_copy(tmp_path, build_folder, file_name, soname,
                                                                engine_name):
    engine, site = tmp_path / "engine", tmp_path / "site"
    _build_fake_engine(engine, file_name, soname)
    _build_and_install(engine, engine_name, build_folder, site)
    (module,) = site.glob(f"{MODULE}.*")
    recorded = soname or file_name

    installed_engine = site / "pyqul" / "engine" / recorded
    assert engine_copies(module) == {recorded: installed_engine}
    assert not installed_engine.is_symlink()

    shutil.rmtree(engine)
    env = {key: value for key, value in os.environ.items() if key not in ("LD_LIBRARY_PATH", "PYTHONPATH")}
    output = _run([sys.executable, "-c", _PROBE_SCRIPT, site], cwd=tmp_path, env=env).splitlines()
    assert output[0] == str(module)
    assert output[1] == repr([str(installed_engine)])
    assert output[2].split() == [str(OPEN_CODE), str(OPEN_CODE), "731", "42", "2.5"]


def test_installed_module_finds_its_engine_in_the_package():
    """The module installed in this environment (stand-in or user's engine) names its engine
    without a folder, and its run-time search path leads to a copy inside the package."""
    module = Path(pytest.importorskip(MODULE).__file__)
    assert engine_copies(module)
