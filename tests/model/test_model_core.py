"""Runs the C++ unit tests of the network model, one pytest case per C++ test case.

The tests are configured and built with CMake (Ninja when available) into a cached
build folder, then each case named by ``model_tests --list`` runs in its own process.
"""

import pytest

from model_build import executable, run as _run


def _cases():
    """The C++ test case names, built once per pytest session at collection."""
    try:
        path, reason = executable("model_tests")
    except RuntimeError as error:
        return None, [pytest.param(str(error), id="build")]
    if path is None:
        return None, [pytest.param(None, id="skipped", marks=pytest.mark.skip(reason=reason))]
    listing = _run([str(path), "--list"])
    names = [line.strip() for line in listing.stdout.splitlines() if line.strip()]
    if listing.returncode != 0 or not names:
        return None, [pytest.param("listing the C++ test cases failed:\n" + listing.stdout, id="list")]
    return path, names


EXECUTABLE, CASES = _cases()


@pytest.mark.parametrize("case", CASES)
def test_model_core(case):
    if EXECUTABLE is None:
        pytest.fail(case, pytrace=False)
    result = _run([str(EXECUTABLE), case])
    if result.returncode != 0:
        pytest.fail(result.stdout, pytrace=False)
