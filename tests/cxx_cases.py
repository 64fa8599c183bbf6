"""Builds a C++ test executable with CMake and lists its cases, for the pytest runners of C++ tests.

The executable prints its case names with ``--list`` and runs the cases named on its command
line; each runner gives every case its own pytest item, run in its own process.
"""

import hashlib
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest


def run(args):
    """Runs a command; returns the completed process with stdout and stderr together."""
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)


def _build(source: Path, target: str):
    """Returns (executable, None), or (None, reason to skip), or raises with the build log."""
    if shutil.which("cmake") is None:
        return None, "cmake is not installed"
    tag = hashlib.sha1(str(source).encode()).hexdigest()[:10]
    build = Path(tempfile.gettempdir()) / f"pyqul-{target}-{tag}"
    configure = ["cmake", "-S", str(source), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo"]
    if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja"]
    result = run(configure)
    if result.returncode != 0:
        if "CMAKE_CXX_COMPILER" in result.stdout and "could not be found" in result.stdout.lower():
            return None, "no C++ compiler found by CMake"
        raise RuntimeError(f"configuring {target} failed:\n" + result.stdout)
    result = run(["cmake", "--build", str(build), "-j2"])
    if result.returncode != 0:
        raise RuntimeError(f"building {target} failed:\n" + result.stdout)
    for name in (target, target + ".exe", f"Debug/{target}.exe", f"RelWithDebInfo/{target}.exe"):
        if (build / name).exists():
            return build / name, None
    raise RuntimeError(f"the executable {target} was not found in {build}")


def cases(source: Path, target: str):
    """(executable, case names), or (None, [one parameter that fails or skips with the reason])."""
    try:
        executable, reason = _build(source, target)
    except RuntimeError as error:
        return None, [pytest.param(str(error), id="build")]
    if executable is None:
        return None, [pytest.param(None, id="skipped", marks=pytest.mark.skip(reason=reason))]
    listing = run([str(executable), "--list"])
    names = [line.strip() for line in listing.stdout.splitlines() if line.strip()]
    if listing.returncode != 0 or not names:
        return None, [pytest.param("listing the C++ test cases failed:\n" + listing.stdout, id="list")]
    return executable, names
