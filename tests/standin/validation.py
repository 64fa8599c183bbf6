"""What the validation tests against EPANET share: both engines or a skip of the test module,
and which networks are left to the full validation (PYQUL_FULL_VALIDATION set)."""
import os

import pytest

FULL = bool(os.environ.get("PYQUL_FULL_VALIDATION"))
LARGE = 150_000  # bytes: larger files run only in the full validation


def require_engines() -> None:
    """Skips the calling module unless our engine (binding module and probe) and EPANET are installed."""
    pytest.importorskip("_pyqulsim2025")
    pytest.importorskip("pyqul.probe")
    import epanet_reference as er

    try:
        er.library()
    except OSError as exc:  # pragma: no cover - depends on the machine
        pytest.skip(str(exc), allow_module_level=True)


def size_marks(path) -> list:
    """A skip mark for a network too large for the quick run, or none."""
    if not FULL and path.stat().st_size > LARGE:
        return [pytest.mark.skip(reason="large network: set PYQUL_FULL_VALIDATION")]
    return []
