"""Scenario batches: edits from the loaded network, reads in scenario order, one working folder
per worker process, failures that name their scenario, on every backend."""

import os

import numpy as np
import pytest

from pyqul import batch

EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "examples")
NETWORK = os.path.join(EXAMPLES, "looped.inp")
DIAMETERS = [110.0 + 5 * k for k in range(12)]


@pytest.fixture(scope="module")
def dask_client():
    """A Dask cluster of two worker processes on this machine."""
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            yield client


@pytest.fixture(params=["in-process", "pool", "dask"])
def backend(request):
    """Keyword arguments of `batch.run` choosing each backend."""
    if request.param == "dask":
        return {"client": request.getfixturevalue("dask_client")}
    return {"processes": 0 if request.param == "in-process" else 2}


def diameter_scenarios():
    return [batch.Scenario(f"P6 at {d}", [f"SET PIPE DIAMETER P6 {d}"]) for d in DIAMETERS]


def test_scenarios_apply_their_edits_to_the_loaded_network_in_order(backend, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    scenarios = diameter_scenarios() + [
        batch.Scenario("attribute edits", [batch.LinkEdit("P1", "LENGTH", 750.0), batch.NodeEdit("J3", "ELEVATION", 71.5)]),
        batch.Scenario("untouched"),
    ]
    reads = {
        "P6": batch.link("P6", "DIAMETER"),
        "P1": batch.link("P1", "LENGTH"),
        "J3": batch.node("J3", "ELEVATION"),
        "diameters": batch.every(1, "DIAMETER"),
        "title": batch.variable("TITLE"),
        "links": batch.Call("nbobjects", (1,)),
    }
    result = batch.run(NETWORK, scenarios, reads, simulate=False, progress=False, **backend)

    assert result.names == [s.name for s in scenarios] and len(result) == len(scenarios)
    np.testing.assert_array_equal(result["P6"], DIAMETERS + [100.0, 100.0])  # each scenario starts afresh
    np.testing.assert_array_equal(result["P1"], [500.0] * 12 + [750.0, 500.0])
    np.testing.assert_array_equal(result["J3"], [72.0] * 12 + [71.5, 72.0])
    assert result["diameters"].shape == (14, 10) and result["diameters"].dtype == np.float32
    np.testing.assert_array_equal(result["diameters"][:, 5], result["P6"])
    assert result["links"].tolist() == [10] * 14
    assert set(result["title"]) == {b"Looped example network: a reservoir feeds a pumped loop with a tank and a pressure-reducing valve."}
    assert result.status.tolist() == [0] * 14 and result.errors == [None] * 14
    assert os.listdir(tmp_path) == []


def test_each_worker_process_works_in_a_folder_of_its_own(backend, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    command = tmp_path / "extra.cmd"
    command.write_text("SET PIPE DIAMETER P2 $1\n")
    scenarios = [batch.Scenario(f"s{k}", [f"RUN extra.cmd {120 + k}", "SAVE out.inp"]) for k in range(8)]
    reads = {"folder": batch.variable("WORKDIR"), "P2": batch.link("P2", "DIAMETER"), "saved": batch.variable("NETWORK_FILE")}
    result = batch.run(NETWORK, scenarios, reads, files=[command], simulate=False, progress=False, **backend)

    folders = {bytes(f).decode() for f in result["folder"]}
    assert 1 <= len(folders) <= 2
    for folder in folders:
        assert os.path.basename(folder).startswith("pyqul-batch-") and not folder.startswith(str(tmp_path))
    assert all(bytes(s).decode().startswith(tuple(folders)) for s in result["saved"])
    np.testing.assert_array_equal(result["P2"], [120.0 + k for k in range(8)])
    assert sorted(os.listdir(tmp_path)) == ["extra.cmd"]  # nothing written in the caller's folder
    if "processes" in backend:  # the workers have ended: their folders are gone
        assert not any(os.path.exists(folder) for folder in folders)


@pytest.mark.parametrize(
    "scenario, reads, reason, failing",
    [
        (batch.Scenario("bad link", ["SET PIPE DIAMETER P1 300", "SET PIPE DIAMETER NOPE 3"]), {},
         "edit 'SET PIPE DIAMETER NOPE 3' gave 302", (3, "bad link")),
        (batch.Scenario("bad value", [batch.LinkEdit("P1", "DIAMETER", -1.0)]), {}, "gave 210", (3, "bad value")),
        # a read that fails, fails in every scenario: the first one is reported
        (batch.Scenario("any"), {"x": batch.Call("no_such_function")}, "AttributeError", (0, "P6 at 110.0")),
    ],
)
def test_a_failing_scenario_is_named(backend, scenario, reads, reason, failing):
    scenarios = diameter_scenarios()[:3] + [scenario] + diameter_scenarios()[3:5]
    with pytest.raises(batch.ScenarioError) as caught:
        batch.run(NETWORK, scenarios, reads, simulate=False, progress=False, **backend)
    if failing[0] == 3 or backend.get("processes") == 0:  # else any scenario may fail first
        assert (caught.value.index, caught.value.name) == failing
    assert reason in caught.value.reason
    assert str(caught.value).startswith(f"scenario {caught.value.index} ({caught.value.name!r}): ")


def test_kept_failures_leave_the_other_scenarios_whole(backend):
    scenarios = diameter_scenarios()[:2] + [batch.Scenario("bad", ["SET PIPE DIAMETER NOPE 3"])] + diameter_scenarios()[2:4]
    reads = {"P6": batch.link("P6", "DIAMETER"), "all": batch.every(1, "DIAMETER"), "title": batch.variable("TITLE")}
    result = batch.run(NETWORK, scenarios, reads, simulate=False, progress=False, errors="keep", **backend)
    assert result.status.tolist() == [0, 0, -1, 0, 0]
    assert [e is None for e in result.errors] == [True, True, False, True, True] and "NOPE" in result.errors[2]
    np.testing.assert_array_equal(result["P6"], [110.0, 115.0, np.nan, 120.0, 125.0])
    assert result["all"].shape == (5, 10) and np.isnan(result["all"][2]).all()
    assert result["title"][2] is None


def test_a_network_that_does_not_load_fails_its_scenario(tmp_path):
    broken = tmp_path / "broken.inp"
    broken.write_text("[PIPES]\nP1 J1\n")
    with pytest.raises(batch.ScenarioError, match=r"scenario 0 \('only'\): loading broken.inp gave \d+"):
        batch.run(broken, [batch.Scenario("only")], {}, processes=0, progress=False)
    with pytest.raises(FileNotFoundError):
        batch.run(tmp_path / "missing.inp", [batch.Scenario("only")], {}, processes=0, progress=False)
    with pytest.raises(ValueError, match="errors must be"):
        batch.run(NETWORK, [], {}, errors="ignore")


def test_simulation_runs_once_per_scenario_only_when_asked(probe):
    scenarios = diameter_scenarios()[:3]
    for simulate, runs in ((False, 0), (True, 3)):
        probe.reset()
        result = batch.run(NETWORK, scenarios, {}, simulate=simulate, processes=0, progress=False)
        solves = [name for name, _ in probe.calls() if name == "SolveH"]
        assert len(solves) == runs
        assert (result.status == 0).all() if not simulate else len(set(result.status.tolist())) == 1


def test_series_reads_every_stored_step(probe):
    """A series read asks `ts` for as many points as there are steps, and keeps those written."""
    result = batch.run(NETWORK, diameter_scenarios()[:2], {"p": batch.series(2, "J1", "PRESSURE")},
                       simulate=False, processes=0, progress=False)
    assert result["p"].shape == (2, 0)  # no results stored: no steps
    assert any(name == "TSValbyId" and params["nbval"] == 0 for name, params in probe.calls())


def test_frame_has_one_row_per_scenario():
    pd = pytest.importorskip("pandas")
    scenarios = diameter_scenarios()[:3]
    reads = {"P6": batch.link("P6", "DIAMETER"), "nodes": batch.every(5, "ELEVATION")}
    frame = batch.run(NETWORK, scenarios, reads, simulate=False, processes=0, progress=False).to_frame()
    assert list(frame.index) == [s.name for s in scenarios] and frame.index.name == "scenario"
    assert list(frame.columns) == ["status", "error", "P6"] + [f"nodes[{k}]" for k in range(7)]
    assert frame["P6"].tolist() == DIAMETERS[:3] and frame["nodes[2]"].tolist() == [72.0] * 3
    assert isinstance(frame, pd.DataFrame)


def test_progress_bar_counts_the_scenarios(capsys):
    pytest.importorskip("tqdm")
    batch.run(NETWORK, diameter_scenarios()[:4], {}, simulate=False, processes=0, progress=True)
    assert "4/4" in capsys.readouterr().err
