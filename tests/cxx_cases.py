"""Builds the C++ tests and tools of a folder with CMake, and lists a test executable's cases, for
the pytest runners of C++ tests.

A test executable prints its case names with ``--list`` and runs the cases named on its command
line; each runner gives every case its own pytest item, run in its own process. Build folders
are kept in the checkout's `.cache/cxx-tests/`, one per source folder, build type and toolchain,
so that later runs rebuild only what changed.
"""

import contextlib
import functools
import hashlib
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

import pytest

try:
    import fcntl
except ImportError:  # Windows
    fcntl = None

CACHE = Path(__file__).resolve().parents[1] / ".cache" / "cxx-tests"
# The environment that CMake reads once, when it first configures a build folder.
TOOLCHAIN_VARIABLES = ("CC", "CXX", "CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS", "CMAKE_GENERATOR",
                       "CMAKE_TOOLCHAIN_FILE", "SDKROOT", "MACOSX_DEPLOYMENT_TARGET")
_session = {}


def show_progress_on(config) -> None:
    """Sends the build's progress lines to the terminal of the pytest session of `config`."""
    _session["config"] = config


def progress(line: str) -> None:
    """Writes one line of progress past pytest's output capture (to stderr outside pytest)."""
    plugins = _session["config"].pluginmanager if "config" in _session else None
    reporter = plugins and plugins.get_plugin("terminalreporter")
    if reporter is None:
        print(line, file=sys.stderr, flush=True)
        return
    capture = plugins.get_plugin("capturemanager")
    with capture.global_and_fixture_disabled() if capture else contextlib.nullcontext():
        reporter.write_line(line)


def run(args):
    """Runs a command; returns the completed process with stdout and stderr together."""
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, check=False)


@functools.lru_cache(maxsize=None)
def version(tool: str) -> str:
    """The first line of `tool --version`."""
    return run([tool, "--version"]).stdout.partition("\n")[0]


def build_folder(source: Path, build_type: str) -> Path:
    """The cached build folder of `source`, keyed by what changes its build: the source folder,
    the build type, the versions of CMake and Ninja, and the compiler's environment. Sessions
    with the same tools share it whichever Python runs them (the C++ tests do not use Python);
    the tools' paths are given again at each configuration, so a removed virtual environment
    leaves no stale path behind."""
    ninja = shutil.which("ninja")
    toolchain = [str(source.resolve()), build_type, version(shutil.which("cmake")), ninja and version(ninja),
                 *(f"{name}={os.environ.get(name, '')}" for name in TOOLCHAIN_VARIABLES)]
    tag = hashlib.sha1(repr(toolchain).encode()).hexdigest()[:12]
    return CACHE / f"{source.name}-{build_type}-{tag}"


@contextlib.contextmanager
def locked(folder: Path):
    """Holds `folder` for this process alone, so that sessions run at once build one at a time
    (on POSIX systems; elsewhere it only creates the folder)."""
    folder.mkdir(parents=True, exist_ok=True)
    with open(folder / "build.lock", "ab") as lock:
        if fcntl is not None:
            fcntl.flock(lock, fcntl.LOCK_EX)
        yield  # closing the file releases the lock


@functools.lru_cache(maxsize=None)
def build(source: Path, build_type: str = "RelWithDebInfo"):
    """Builds the CMake project in `source` once per session: (build folder, None), or (None,
    reason to skip); raises with the build log."""
    if shutil.which("cmake") is None:
        return None, "cmake is not installed"
    folder = build_folder(source, build_type)
    what = f"C++ {source.name} tests"
    with locked(folder):
        started = time.monotonic()
        if not (folder / "CMakeCache.txt").exists():
            progress(f"configuring the {what} in {folder} (first run only) ...")
        configure = ["cmake", "-S", str(source), "-B", str(folder), f"-DCMAKE_BUILD_TYPE={build_type}"]
        if shutil.which("ninja"):  # a folder keyed with Ninja is always built with Ninja
            configure += ["-G", "Ninja", f"-DCMAKE_MAKE_PROGRAM={shutil.which('ninja')}"]
        result = run(configure)
        if result.returncode != 0:
            if "CMAKE_CXX_COMPILER" in result.stdout and "could not be found" in result.stdout.lower():
                return None, "no C++ compiler found by CMake"
            raise RuntimeError(f"configuring the {what} failed:\n" + result.stdout)
        progress(f"building the {what} (incremental after the first run) ...")
        result = run(["cmake", "--build", str(folder), "-j2"])
        if result.returncode != 0:
            raise RuntimeError(f"building the {what} failed:\n" + result.stdout)
        progress(f"the {what} are built ({time.monotonic() - started:.0f} s)")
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
