"""Runs the C++ unit tests of the network model, one pytest case per C++ test case, each in its
own process (built with CMake, Ninja when available, into a cached build folder)."""

import pytest

from model_build import cases
from cxx_cases import run_case

EXECUTABLE, CASES = cases("model_tests")


@pytest.mark.parametrize("case", CASES)
def test_model_core(case):
    run_case(EXECUTABLE, case)
