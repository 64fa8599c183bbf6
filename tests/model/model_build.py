"""The C++ model tests and tools, built optimised once per session: the comparisons with EPANET
read every shipped network several times through them."""
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

import cxx_cases  # noqa: E402

BUILD_TYPE = "Release"


def executable(name):
    """The path of a built executable, or (None, reason to skip); raises with the build log."""
    return cxx_cases.executable(HERE, name, BUILD_TYPE)


def cases(name):
    return cxx_cases.cases(HERE, name, BUILD_TYPE)
