"""The simulation run, result and measured time series, and their time bounds."""
import math

import numpy as np
import pytest

import _pyqulsim2025 as sim

LINK, NODE, TANK, RESERVOIR, JUNCTION, PIPE, PUMP, VALVE = range(1, 9)
NEGATIVE = "failed to create intent(cache|hide)|optional array-- must have defined dimensions but got (-1,)"
HUNDREDTH = np.float32(0.01)


def f32(x):
    return float(np.float32(x))


# ---------------------------------------------------------------------------------------------
# What reaches the engine, what comes back


def test_scalar_readers_return_the_call_results(probe):
    for call, ret in [("SolveH", -7), ("GetNbValProfilResultat", 25), ("GetNbTimeSteps", 24)]:
        probe.answer(call, ret=ret)
    assert (sim.simulh(), sim.tslen(), sim.hstepcount()) == (-7, 25, 24)
    assert probe.calls() == [("SolveH", {}), ("GetNbValProfilResultat", {}), ("GetNbTimeSteps", {})]


@pytest.mark.parametrize("engine_time, returned", [
    (24.0, 24.0),
    (0.005, 0.009999999776482582),  # hundredfold exactly 0.5: halves go away from zero
    (-0.005, -0.009999999776482582),
    (0.125, f32(np.float32(13) * HUNDREDTH)),  # 12.5 rounds up; a product, not 13 / 100
    (1.0 / 3.0, f32(np.float32(33) * HUNDREDTH)),
    (-2.675, f32(np.float32(-268) * HUNDREDTH)),  # the single-precision product is -267.5 exactly
    (21474834.0, f32(np.float32(2147483392) * HUNDREDTH)),  # hundredfold within the 32-bit range
    (21474836.0, 21474836.0),  # hundredfold 2**31, beyond the 32-bit range: the time as it is
    (-3.0e7, -3.0e7),
    (3.0e38, f32(3.0e38)),  # hundredfold infinite
])
def test_tsinterv_rounds_both_times_to_hundredths(probe, engine_time, returned):
    probe.answer("GetDateMinMax", ret=12, tmin=engine_time, tmax=-engine_time)
    tmin, tmax, nbval = sim.tsinterv()
    assert (tmin, tmax, nbval) == (returned, -returned, 12)
    assert probe.calls() == [("GetDateMinMax", {"tmin": 0.0, "tmax": 0.0})]


@pytest.mark.parametrize("engine_time", [math.inf, -math.inf, math.nan])
def test_tsinterv_keeps_times_that_are_not_finite(probe, engine_time):
    probe.answer("GetDateMinMax", tmin=engine_time, tmax=1.0)
    tmin, tmax, _ = sim.tsinterv()
    assert (math.isnan(tmin) if math.isnan(engine_time) else tmin == engine_time) and tmax == 1.0


def test_wqtsinfo_rounds_the_latest_time_it_is_given(probe):
    probe.answer("GetWQTSInfo", ret=48, tmax=0.125)
    assert sim.wqtsinfo(TANK) == (48, f32(np.float32(13) * HUNDREDTH))
    assert probe.calls() == [("GetWQTSInfo", {"typelt": TANK, "tmax": 0.0})]


@pytest.mark.parametrize("function, call", [(sim.ts, "TSValbyId"), (sim.ms, "TSMesbyId")])
def test_series_pass_nine_arguments_and_return_whole_arrays(probe, function, call):
    probe.answer(call, ret=4, vec_tim=[0.0, 1.0, 2.0, 3.0], vec_val=[5.5, 6.0, 6.5, 7.25])
    vec_tim, vec_val, vec_len = function(NODE, "J1", "PRESSURE", 10)
    assert probe.calls() == [(call, {"typelt": NODE, "sid": b"J1", "sattr": b"PRESSURE", "nbval": 10,
                                     "vec_tim": (0.0,) * 10, "vec_val": (0.0,) * 10, "fixed_interval": 0.0})]
    assert vec_len == 4
    for array in (vec_tim, vec_val):
        assert array.dtype == np.float32 and array.shape == (10,) and array.flags.f_contiguous
    assert vec_tim.tolist() == [0.0, 1.0, 2.0, 3.0] + [0.0] * 6
    assert vec_val.tolist() == [5.5, 6.0, 6.5, 7.25] + [0.0] * 6


@pytest.mark.parametrize("kwargs, passed", [
    ({}, 0.0), ({"fixed_interval": None}, 0.0), ({"fixed_interval": -5.0}, 0.0), ({"fixed_interval": 0.0}, 0.0),
    ({"fixed_interval": -0.0}, 0.0), ({"fixed_interval": math.nan}, 0.0), ({"fixed_interval": -math.inf}, 0.0),
    ({"fixed_interval": 0.25}, 0.25), ({"fixed_interval": "900"}, 900.0), ({"fixed_interval": 0.1}, f32(0.1)),
    ({"fixed_interval": 1e40}, math.inf),  # narrowed to single precision first
])
@pytest.mark.parametrize("function, call", [(sim.ts, "TSValbyId"), (sim.ms, "TSMesbyId")])
def test_fixed_interval_is_clamped_at_positive_zero(probe, function, call, kwargs, passed):
    function(LINK, "P1", "Q", 2, **kwargs)
    received = probe.calls()[0][1]["fixed_interval"]
    assert received == passed and math.copysign(1.0, received) == 1.0


@pytest.mark.parametrize("function, call", [(sim.ts, "TSValbyId"), (sim.ms, "TSMesbyId")])
def test_series_sizes(probe, function, call):
    probe.answer(call, ret=3)
    vec_tim, vec_val, vec_len = function(NODE, "J1", "P", 0)
    assert vec_tim.shape == vec_val.shape == (0,) and vec_len == 3
    assert probe.calls()[0][1]["nbval"] == 0
    probe.reset()
    with pytest.raises(ValueError) as info:
        function(NODE, "J1", "P", -1)
    assert str(info.value) == NEGATIVE and probe.calls() == []


def test_mslen_passes_element_and_attribute(probe):
    probe.answer("NbMesbyId", ret=17)
    assert sim.mslen(TANK, b"T1", "LV") == 17
    assert probe.calls() == [("NbMesbyId", {"typelt": TANK, "sid": b"T1", "sattr": b"LV"})]


def message(function, ordinal, name, kind):
    return f"_pyqulsim2025.{function}() {ordinal} ({name}) can't be converted to {kind}"


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal} argument`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("name", ["ts", "ms"])
@pytest.mark.parametrize("args, kwargs, error, text", [
    (("x", "J1", "P", 5), {}, ValueError, message("{f}", "1st argument", "typelt", "int")),
    ((2, "\u00e9", "P", 5), {}, UnicodeError, text_message("2nd", "sid", "{f}")),
    ((2, "J1", "\u00e9", 5), {}, UnicodeError, text_message("3rd", "sattr", "{f}")),
    ((2, "J1", "P", None), {}, TypeError, message("{f}", "4th argument", "nbval", "int")),
    ((2, "J1", "P", 5), {"fixed_interval": "x"}, ValueError, message("{f}", "1st keyword", "fixed_interval", "float")),
])
def test_series_argument_failures(probe, name, args, kwargs, error, text):
    with pytest.raises(error) as info:
        getattr(sim, name)(*args, **kwargs)
    assert type(info.value) is error and str(info.value) == text.format(f=name)
    assert probe.calls() == []


@pytest.mark.parametrize("call, error, text", [
    (lambda: sim.mslen(None, "T1", "LV"), TypeError, message("mslen", "1st argument", "typelt", "int")),
    (lambda: sim.mslen(3, "T1", "\u00e9"), UnicodeError, text_message("3rd", "sattr", "mslen")),
    (lambda: sim.wqtsinfo([]), IndexError, message("wqtsinfo", "1st argument", "typelt", "int")),
])
def test_other_argument_failures(probe, call, error, text):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == text
    assert probe.calls() == []


# ---------------------------------------------------------------------------------------------
# Our engine


def test_without_results_there_is_nothing_to_read(looped):
    assert (sim.tslen(), sim.hstepcount(), sim.tsinterv(), sim.wqtsinfo(NODE)) == (0, 0, (0.0, 0.0, 0), (0, 0.0))
    _, _, vec_len = sim.ts(NODE, "J1", "PRESSURE", 5)
    assert vec_len == 0


def test_counts_and_bounds_come_from_the_stored_steps(stored, probe):
    assert (sim.tslen(), sim.hstepcount()) == (5, 5)
    assert sim.tsinterv() == (0.0, 10800.0, 5)
    assert sim.cmd("SET PIPE DIAMETER P1 250") == 0  # an edit clears the results
    assert (sim.tslen(), sim.hstepcount(), sim.tsinterv()) == (0, 0, (0.0, 0.0, 0))


def test_results_may_cover_fewer_elements_than_the_model(looped, probe):
    probe.set_results([0, 60], nodes=3, links=0, node_pressure=[[1, 2, 3], [4, 5, 6]])
    assert sim.ts(NODE, "J3", "P", 2)[1].tolist() == [3.0, 6.0]
    assert sim.ts(NODE, "T1", "P", 2)[2] == 0  # beyond the stored nodes: no points
    assert sim.ts(LINK, "P1", "Q", 2)[2] == 0
    probe.set_results(None)
    assert sim.tslen() == 0


@pytest.mark.parametrize("typelt, sid, sattr, quantity", [
    (NODE, "J3", "PRESSURE", "node_pressure"),
    (JUNCTION, "J3", "p", "node_pressure"),
    (NODE, "R1", "HEAD", "node_head"),
    (TANK, "T1", "LV", "node_level"),
    (TANK, "T1", "VOLUME", "node_volume"),
    (NODE, "J7", "DEMAND", "node_demand"),
    (NODE, "J2", "QUALITY", "node_quality"),
    (LINK, "P2", "FLOW", "link_flow"),
    (PIPE, "P2", "V", "link_velocity"),
    (VALVE, "V1", "HL", "link_headloss"),
    (LINK, "PU1", "STATUS", "link_status"),
    (PUMP, "PU1", "SPEED", "link_setting"),
    (VALVE, "V1", "SETTING", "link_setting"),
    (LINK, "P8", "C", "link_quality"),
])
def test_ts_reads_the_stored_series_of_the_element(stored, typelt, sid, sattr, quantity):
    column = stored["nodes" if quantity.startswith("node_") else "links"].index(sid)
    vec_tim, vec_val, vec_len = sim.ts(typelt, sid, sattr, sim.tslen())
    assert vec_len == 5
    assert vec_tim.tolist() == stored["times"]
    assert vec_val.tolist() == stored[quantity][:, column].tolist()


def test_ts_with_fewer_or_more_places_than_points(stored):
    vec_tim, vec_val, vec_len = sim.ts(NODE, "J1", "P", 3)
    assert vec_len == 3 and vec_tim.tolist() == stored["times"][:3]
    vec_tim, vec_val, vec_len = sim.ts(NODE, "J1", "P", 8)
    assert vec_len == 5 and vec_val[5:].tolist() == [0.0] * 3


@pytest.mark.parametrize("interval", [1800.0, 2400.0, 0.5 * 3600, 10800.0, 20000.0, math.inf])
def test_ts_at_a_fixed_interval_interpolates_between_stored_steps(stored, interval):
    count = 1 if math.isinf(interval) else int(10800 // interval) + 1
    vec_tim, vec_val, vec_len = sim.ts(NODE, "J4", "P", 50, fixed_interval=interval)
    times = np.arange(count) * (0.0 if math.isinf(interval) else interval)
    assert vec_len == count and vec_tim[:count].tolist() == times.astype(np.float32).tolist()
    expected = np.interp(times, stored["times"], stored["node_pressure"][:, 3].astype(np.float64))
    np.testing.assert_allclose(vec_val[:count], expected, rtol=1e-6, atol=1e-5)


@pytest.mark.parametrize("typelt, sid, sattr, status", [
    (NODE, "NOPE", "P", 301),
    (TANK, "J1", "LV", 301),  # J1 is no tank
    (PIPE, "PU1", "Q", 302),
    (NODE, "J1", "NOPE", 402),
    (NODE, "J1", "ELEVATION", 403),  # no simulation keeps it
    (JUNCTION, "J1", "LEVEL", 403),  # not for junctions
    (LINK, "P1", "PRESSURE", 403),
    (99, "J1", "P", 401),
])
def test_ts_failures_return_minus_the_status(stored, typelt, sid, sattr, status):
    vec_tim, vec_val, vec_len = sim.ts(typelt, sid, sattr, 4)
    assert vec_len == -status and not vec_tim.any() and not vec_val.any()


def test_measured_series_count_then_fill(looped):
    assert sim.mslen(TANK, "T1", "LEVEL") == 5
    vec_tim, vec_val, vec_len = sim.ms(TANK, "T1", "LV", sim.mslen(TANK, "T1", "LV"))
    assert vec_len == 5
    assert vec_tim.tolist() == [0.0, 3600.0, 7200.0, 10800.0, 14400.0]
    assert vec_val.tolist() == [f32(v) for v in (3.0, 3.4, 3.9, 4.1, 4.0)]
    vec_tim, vec_val, vec_len = sim.ms(NODE, "J7", "P", 10, fixed_interval=3600)
    assert vec_len == 5 and vec_tim[:5].tolist() == [0.0, 3600.0, 7200.0, 10800.0, 14400.0]
    np.testing.assert_allclose(vec_val[:5], [28.5, 28.8, 29.1, 28.9, 28.7], rtol=1e-6)


@pytest.mark.parametrize("typelt, sid, sattr", [
    (NODE, "J1", "PRESSURE"),  # no measurements
    (TANK, "NOPE", "LEVEL"),
    (TANK, "T1", "NOPE"),
    (0, "T1", "LEVEL"),
])
def test_mslen_is_zero_without_a_measured_series(looped, typelt, sid, sattr):
    assert sim.mslen(typelt, sid, sattr) == 0
