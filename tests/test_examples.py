"""The main job of the README runs from start to end and writes what it says."""
import re
import subprocess
import sys
from pathlib import Path

import pytest

MAIN = Path(__file__).resolve().parents[1] / "examples" / "main.py"


def test_main_job_simulates_reports_and_saves(tmp_path):
    pytest.importorskip("_pyqulsim2025")
    run = subprocess.run([sys.executable, str(MAIN), str(tmp_path)], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stdout + run.stderr
    assert re.search(r"^simulated 00:00 to 24:00 in \d+ hydraulic steps$", run.stdout, re.M), run.stdout
    # Chlorine that the reservoir feeds in at 1 mg/L arrives decayed at every junction.
    line = re.search(r"^Chlorine \(mg/l\) at 24:00: (.*)$", run.stdout, re.M)
    assert line, run.stdout
    reached = [float(item.split()[1]) for item in line.group(1).split(", ")]
    assert len(reached) == 7 and all(0.5 < c < 1.0 for c in reached)
    saved = tmp_path / "looped_edited.inp"
    assert saved.exists() and "[QUALITY]" in saved.read_text()
    assert run.stdout.rstrip().endswith("engine closed")
