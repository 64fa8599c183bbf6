"""The C++ test builds: their cached folders inside the checkout, and their progress lines."""
import subprocess
import sys
from pathlib import Path

import pytest

import cxx_cases

ROOT = Path(__file__).resolve().parents[1]
SOLVER = ROOT / "tests" / "solver"
needs_cmake = pytest.mark.skipif(cxx_cases.shutil.which("cmake") is None, reason="cmake is not installed")


@needs_cmake
def test_build_folders_are_ignored_and_keyed_by_what_changes_a_build(monkeypatch):
    for name in ("CXX", "CXXFLAGS"):
        monkeypatch.delenv(name, raising=False)
    folder = cxx_cases.build_folder(SOLVER, "Release")
    assert folder.parent == ROOT / ".cache" / "cxx-tests" and folder.name.startswith("solver-Release-")
    ignored = subprocess.run(["git", "check-ignore", "-q", str(folder / "CMakeCache.txt")], cwd=ROOT)
    assert ignored.returncode in (0, 128)  # ignored, or not a git checkout
    assert cxx_cases.build_folder(SOLVER, "Release") == folder
    others = {cxx_cases.build_folder(SOLVER, "Debug"), cxx_cases.build_folder(ROOT / "tests" / "model", "Release")}
    for name, value in [("CXX", "clang++"), ("CXXFLAGS", "-fsanitize=address")]:
        monkeypatch.setenv(name, value)
        others.add(cxx_cases.build_folder(SOLVER, "Release"))
        monkeypatch.delenv(name)
    assert folder not in others and len(others) == 4


@needs_cmake
def test_a_session_shows_the_build_through_output_capture_in_the_cached_folder():
    """A session that collects the solver tests reports its build on the terminal, and builds in
    the folder that every later session finds again."""
    command = [sys.executable, "-m", "pytest", "-q", "--collect-only", "-p", "no:cacheprovider", "tests/solver"]
    run = subprocess.run(command, capture_output=True, text=True, cwd=ROOT)
    assert run.returncode == 0, run.stdout + run.stderr
    assert "building the C++ solver tests" in run.stdout and "the C++ solver tests are built" in run.stdout
    assert (cxx_cases.build_folder(SOLVER, "RelWithDebInfo") / "CMakeCache.txt").is_file()
