"""Runs the C++ unit tests of the network model, one pytest case per C++ test case.

The tests are configured and built with CMake (Ninja when available) into a cached
build folder, then each case named by ``model_tests --list`` runs in its own process.
"""

import hashlib
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent


def _build_dir():
    """A build folder per source tree, kept between runs so that rebuilds are incremental."""
    override = os.environ.get("PYQUL_MODEL_BUILD_DIR")
    if override:
        return Path(override)
    tag = hashlib.sha1(str(HERE).encode()).hexdigest()[:10]
    return Path(tempfile.gettempdir()) / f"pyqul-model-tests-{tag}"


def _run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)


def _build():
    """Returns (executable, None), or (None, reason to skip), or raises with the build log."""
    if shutil.which("cmake") is None:
        return None, "cmake is not installed"
    build = _build_dir()
    configure = ["cmake", "-S", str(HERE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Debug"]
    if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja"]
    result = _run(configure)
    if result.returncode != 0:
        if "CMAKE_CXX_COMPILER" in result.stdout and "could not be found" in result.stdout.lower():
            return None, "no C++ compiler found by CMake"
        raise RuntimeError("configuring the model tests failed:\n" + result.stdout)
    result = _run(["cmake", "--build", str(build)])
    if result.returncode != 0:
        raise RuntimeError("building the model tests failed:\n" + result.stdout)
    for name in ("model_tests", "model_tests.exe", "Debug/model_tests.exe"):
        if (build / name).exists():
            return build / name, None
    raise RuntimeError("the model test executable was not found in " + str(build))


def _cases():
    """The C++ test case names, built once per pytest session at collection."""
    try:
        executable, reason = _build()
    except RuntimeError as error:
        return None, [pytest.param(str(error), id="build")]
    if executable is None:
        return None, [pytest.param(None, id="skipped", marks=pytest.mark.skip(reason=reason))]
    listing = _run([str(executable), "--list"])
    names = [line.strip() for line in listing.stdout.splitlines() if line.strip()]
    if listing.returncode != 0 or not names:
        return None, [pytest.param("listing the C++ test cases failed:\n" + listing.stdout, id="list")]
    return executable, names


EXECUTABLE, CASES = _cases()


@pytest.mark.parametrize("case", CASES)
def test_model_core(case):
    if EXECUTABLE is None:
        pytest.fail(case, pytrace=False)
    result = _run([str(EXECUTABLE), case])
    if result.returncode != 0:
        pytest.fail(result.stdout, pytrace=False)
