"""Builds the C++ model tests and tools with CMake into a cached folder, shared by the Python tests."""
import functools
import hashlib
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent


def build_dir():
    """A build folder per source tree, kept between runs so that rebuilds are incremental."""
    override = os.environ.get("PYQUL_MODEL_BUILD_DIR")
    if override:
        return Path(override)
    tag = hashlib.sha1(str(HERE).encode()).hexdigest()[:10]
    return Path(tempfile.gettempdir()) / f"pyqul-model-tests-{tag}"


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)


@functools.lru_cache(maxsize=None)
def build():
    """Returns (build folder, None), or (None, reason to skip), or raises with the build log; once per session.

    Optimised, because the comparisons with EPANET read every shipped network several times.
    """
    if shutil.which("cmake") is None:
        return None, "cmake is not installed"
    build = build_dir()
    configure = ["cmake", "-S", str(HERE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release"]
    if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja"]
    result = run(configure)
    if result.returncode != 0:
        if "CMAKE_CXX_COMPILER" in result.stdout and "could not be found" in result.stdout.lower():
            return None, "no C++ compiler found by CMake"
        raise RuntimeError("configuring the model tests failed:\n" + result.stdout)
    result = run(["cmake", "--build", str(build), "-j2"])
    if result.returncode != 0:
        raise RuntimeError("building the model tests failed:\n" + result.stdout)
    return build, None


def executable(name):
    """The path of a built executable, or (None, reason to skip); raises with the build log."""
    folder, reason = build()
    if folder is None:
        return None, reason
    for candidate in (name, name + ".exe", "Debug/" + name + ".exe"):
        if (folder / candidate).exists():
            return folder / candidate, None
    raise RuntimeError(f"{name} was not found in {folder}")
