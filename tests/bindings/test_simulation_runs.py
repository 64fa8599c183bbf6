"""A whole day of the example network simulated by our engine, read back through the simulation
functions: counts, series, statistics and result blocks agree with the engine's result store and
with NumPy over the same series."""
import numpy as np
import pytest

sim = pytest.importorskip("_pyqulsim2025")

LINK, NODE, PIPE, JUNCTION = 1, 2, 6, 5


@pytest.fixture
def day(net, probe):
    """The example simulated over its 24 hours; yields the probe's copy of the result store."""
    assert sim.simulh() == 0
    stored = probe.results()
    assert stored is not None
    yield stored


def test_a_simulation_stores_every_step_of_the_day(day):
    steps = len(day["times"])
    assert sim.tslen() == sim.hstepcount() == steps > 24
    assert sim.tsinterv() == (0.0, 86400.0, steps)
    assert day["times"] == sorted(set(day["times"])) and all(t % 3600 == 0 for t in day["times"][::1] if t % 3600 == 0)
    assert {t for t in day["times"] if t % 3600 == 0} == set(range(0, 86401, 3600))


@pytest.mark.parametrize("typelt, attr, family, quantity", [
    (NODE, "PRESSURE", "nodes", "pressure"),
    (NODE, "HEAD", "nodes", "head"),
    (LINK, "FLOW", "links", "flow"),
    (LINK, "STATUS", "links", "status"),
])
def test_count_then_fill_returns_the_whole_stored_series(day, typelt, attr, family, quantity):
    ids = day["node_ids" if family == "nodes" else "link_ids"]
    assert len(ids) == sim.nbobjects(typelt) > 0
    count = sim.tslen()
    times = np.array(day["times"], dtype=np.float32)
    for pos, sid in enumerate(ids):
        vec_tim, vec_val, vec_len = sim.ts(typelt, sid, attr, count)
        assert vec_len == count
        np.testing.assert_array_equal(vec_tim, times)
        np.testing.assert_array_equal(vec_val, np.asarray(day[family][quantity])[:, pos])


def test_tank_level_follows_its_inflow(day):
    times, level, n = sim.ts(3, "T1", "LEVEL", sim.tslen())
    _, inflow, _ = sim.ts(LINK, "P8", "FLOW", n)  # P8 runs from J5 into the tank
    area = np.pi * 12.0 ** 2 / 4.0
    rise = np.diff(level) * area
    volume_in = inflow[:-1] / 1000.0 * np.diff(times)  # L/s over each step, in m3
    np.testing.assert_allclose(rise, volume_in, rtol=0.02, atol=0.5)
    assert level.min() >= 1.0 - 1e-4 and level.max() <= 6.0 + 1e-4


def test_a_resampled_series_interpolates_the_stored_one(day):
    times, values, n = sim.ts(NODE, "J3", "PRESSURE", sim.tslen())
    hourly, resampled, m = sim.ts(NODE, "J3", "PRESSURE", 100, fixed_interval=3600.0)
    assert m == 25 and hourly[:m].tolist() == [3600.0 * h for h in range(25)]
    np.testing.assert_allclose(resampled[:m], np.interp(hourly[:m], times[:n], values[:n]), rtol=1e-6)


def test_quantiles_and_durations_agree_with_numpy(day):
    levels = [0.0, 10.0, 50.0, 90.0, 100.0]
    pipes = [1, 2, 5]
    table = sim.stat_quantiles(PIPE, "FLOW", levels, pipes)
    durations = sim.stat_duration(PIPE, "FLOW", ">", 5.0, pipes)
    times = np.array(day["times"], dtype=np.float64)
    for row, num in enumerate(pipes):
        _, flows, n = sim.ts(PIPE, sim.getid(PIPE, num)[0], "FLOW", sim.tslen())
        np.testing.assert_allclose(table[row], np.percentile(flows[:n], levels), rtol=1e-5, atol=1e-5)
        expected = np.sum(np.diff(times)[flows[: n - 1] > 5.0])
        assert durations[row] == pytest.approx(expected)


def test_present_values_are_those_of_the_loaded_block_else_of_the_last_step(day):
    steps = sim.hstepcount()
    pressure = np.asarray(day["nodes"]["pressure"])
    flow = np.asarray(day["links"]["flow"])
    assert sim.nodeattr("J3", "PRESSURE") == pressure[-1][2]
    assert sim.branchattr("P5", "FLOW") == flow[-1][4]
    for position in (0, steps // 2, steps - 1):
        assert sim.hresults_block(position, False) == 0
        values = sim.getall(NODE, "PRESSURE", len(day["node_ids"]))
        np.testing.assert_array_equal(values, pressure[position])


def test_minima_maxima_and_means_over_the_day(day):
    count = len(day["node_ids"])
    vmin, vmax, vmoy, tmin, tmax = sim.getallminmax(NODE, "PRESSURE", count)
    times = np.array(day["times"], dtype=np.float64)
    pressure = np.asarray(day["nodes"]["pressure"])
    for pos in range(count):
        series = pressure[:, pos]
        low, high = int(np.argmin(series)), int(np.argmax(series))
        assert (vmin[pos], tmin[pos], vmax[pos], tmax[pos]) == (series[low], times[low], series[high], times[high])
        mean = np.sum(series[:-1] * np.diff(times)) / (times[-1] - times[0])
        assert vmoy[pos] == pytest.approx(mean, rel=1e-5)
