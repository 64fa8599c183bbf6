"""Writes the C source of a fake engine library: every engine call of engine/engine.h at one
feature level, each returning a fixed value.

The calls are read from engine.h through the C preprocessor, so the fake follows the header; the
source includes engine.h, so the compiler checks every definition against its declaration.
"""

from __future__ import annotations

import re
import subprocess
from pathlib import Path

ENGINE_DIR = Path(__file__).resolve().parents[2] / "engine"

# A declaration once the preprocessor has emptied the linkage and calling-convention macros.
_DECLARATION = re.compile(r"\b(\w+)\s+(\w+)\s*\(([^()]*)\)\s*;")


def engine_calls(compiler: str, level: int) -> list[tuple[str, str, str]]:
    """(result type, name, parameter list) of each engine call that engine.h declares at `level`."""
    preprocessed = subprocess.run(
        [compiler, "-E", "-P", "-x", "c", f"-DPYQUL_FEATURE_LEVEL={level}",
         "-DPYQUL_ENGINE_API=", "-DPYQUL_ENGINE_CALL=", str(ENGINE_DIR / "engine.h")],
        capture_output=True, text=True, check=True).stdout
    calls = _DECLARATION.findall(" ".join(preprocessed.split()))
    if not calls:
        raise RuntimeError("no engine call found in the preprocessed engine.h")
    return calls


def _literal(result: str, value: int | float) -> str:
    """`value` as a C literal of the call's result type."""
    return f"{float(value)!r}f" if result == "float" else str(int(value))


def write_fake_engine(path: Path, compiler: str, level: int, results: dict[str, int | float]) -> Path:
    """Writes the fake engine's C source to `path`: the calls named in `results` return the value
    given there, every other call returns zero. Raises ValueError for a name engine.h lacks."""
    calls = engine_calls(compiler, level)
    unknown = set(results) - {name for _, name, _ in calls}
    if unknown:
        raise ValueError(f"not engine calls at level {level}: {sorted(unknown)}")
    lines = [
        "/* A fake engine library: every engine call, each returning a fixed value. */",
        "#define PYQUL_BUILDING_ENGINE",
        f"#define PYQUL_FEATURE_LEVEL {level}",
        '#include "engine.h"',
        "",
        "#define FAKE_CALL(result, name, parameters, value) \\",
        "    PYQUL_ENGINE_FN(result, name) parameters { return value; }",
        "",
    ]
    for result, name, parameters in calls:
        lines.append(f"FAKE_CALL({result}, {name}, ({parameters}), {_literal(result, results.get(name, 0))})")
    path.write_text("\n".join(lines) + "\n")
    return path
