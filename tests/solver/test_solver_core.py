"""Runs the C++ unit tests of the hydraulic solver, one pytest case per C++ test case."""

import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from cxx_cases import cases, run_case  # noqa: E402

EXECUTABLE, CASES = cases(HERE, "solver_tests")


@pytest.mark.parametrize("case", CASES)
def test_solver_core(case):
    run_case(EXECUTABLE, case)
