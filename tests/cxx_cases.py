"""Builds the C++ tests and tools of a folder with CMake, and lists a test executable's cases, for
the pytest runners of C++ tests.

A test executable prints its case names with ``--list`` and runs the cases named on its command
line; each runner gives every case its own pytest item, run in its own process. Build folders
are kept in the temporary folder between runs, so that rebuilds are incremental.
"""

import functools
import hashlib
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest


def run(args):
    """Runs a command; returns the completed process with stdout and stderr together."""
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)


@functools.lru_cache(maxsize=None)
def build(source: Path, build_type: str = "RelWithDebInfo"):
    """Builds the CMake project in `source` once per session: (build folder, None), or (None,
    reason to skip); raises with the build log."""
    if shutil.which("cmake") is None:
        return None, "cmake is not installed"
    tag = hashlib.sha1(f"{source}:{build_type}".encode()).hexdigest()[:10]
    folder = Path(tempfile.gettempdir()) / f"pyqul-{source.name}-tests-{tag}"
    configure = ["cmake", "-S", str(source), "-B", str(folder), f"-DCMAKE_BUILD_TYPE={build_type}"]
    if shutil.which("ninja") and not (folder / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja"]
    result = run(configure)
    if result.returncode != 0:
        if "CMAKE_CXX_COMPILER" in result.stdout and "could not be found" in result.stdout.lower():
            return None, "no C++ compiler found by CMake"
        raise RuntimeError(f"configuring the C++ tests of {source} failed:\n" + result.stdout)
    result = run(["cmake", "--build", str(folder), "-j2"])
    if result.returncode != 0:
        raise RuntimeError(f"building the C++ tests of {source} failed:\n" + result.stdout)
    return folder, None


def executable(source: Path, name: str, build_type: str = "RelWithDebInfo"):
    """The path of built executable `name`, or (None, reason to skip); raises with the build log."""
    folder, reason = build(source, build_type)
    if folder is None:
        return None, reason
    for candidate in (name, name + ".exe", f"Debug/{name}.exe", f"{build_type}/{name}.exe"):
        if (folder / candidate).exists():
            return folder / candidate, None
    raise RuntimeError(f"{name} was not found in {folder}")


def cases(source: Path, target: str, build_type: str = "RelWithDebInfo"):
    """(executable, case names), or (None, [one parameter that fails or skips with the reason])."""
    try:
        path, reason = executable(source, target, build_type)
    except RuntimeError as error:
        return None, [pytest.param(str(error), id="build")]
    if path is None:
        return None, [pytest.param(None, id="skipped", marks=pytest.mark.skip(reason=reason))]
    listing = run([str(path), "--list"])
    names = [line.strip() for line in listing.stdout.splitlines() if line.strip()]
    if listing.returncode != 0 or not names:
        return None, [pytest.param("listing the C++ test cases failed:\n" + listing.stdout, id="list")]
    return path, names


def run_case(path, case):
    """Runs one C++ test case; fails the pytest item with the case's output when it fails."""
    if path is None:
        pytest.fail(case, pytrace=False)
    result = run([str(path), case])
    if result.returncode != 0:
        pytest.fail(result.stdout, pytrace=False)
