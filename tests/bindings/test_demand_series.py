"""Demand series by code and by code and zone, and device series."""
import math

import numpy as np
import pytest

import _pyqulsim2025 as sim

NEGATIVE = "failed to create intent(cache|hide)|optional array-- must have defined dimensions but got (-1,)"
HUNDREDTH = np.float32(0.01)


def scaled(values):
    return (np.asarray(values, dtype=np.float32) * HUNDREDTH).tolist()


# ---------------------------------------------------------------------------------------------
# What reaches the engine, what comes back


def test_demand_counts_are_written_by_the_engine(probe):
    probe.answer("NBTSDemand", ret=-1, nbval=24)
    probe.answer("NBTSDemandCZ", ret=-1, nbval=12)
    probe.answer("NBTSDemand", ret=99)
    assert (sim.demand_tslen("DOMESTIC"), sim.demandcz_tslen("DOMESTIC", "NORTH"), sim.demand_tslen("X")) == (24, 12, 0)
    assert probe.calls() == [
        ("NBTSDemand", {"scode": b"DOMESTIC", "nbval": 0}),
        ("NBTSDemandCZ", {"scode": b"DOMESTIC", "szone": b"NORTH", "nbval": 0}),
        ("NBTSDemand", {"scode": b"X", "nbval": 0}),
    ]


def test_demand_values_are_scaled_by_the_single_precision_hundredth(probe):
    probe.answer("TSDemand", ret=3, vec_tim=[0.0, 3600.0, 7200.0], vec_val=[50.0, 100.0, 33.0], mode=2)
    vec_tim, vec_val, vec_len, mode = sim.demand_ts("DOMESTIC", 10)
    assert probe.calls() == [("TSDemand", {"scode": b"DOMESTIC", "nbval": 10, "vec_tim": (0.0,) * 10,
                                           "vec_val": (0.0,) * 10, "mode": 0})]
    assert (vec_len, mode) == (3, 2)
    assert vec_tim.tolist() == [0.0, 3600.0, 7200.0] + [0.0] * 7  # times are not scaled
    assert vec_val.tolist() == [0.5, 1.0, float(np.float32(33) * HUNDREDTH)] + [0.0] * 7
    assert vec_val[2] != 0.33
    assert vec_val.dtype == np.float32 and vec_val.shape == (10,)


@pytest.mark.parametrize("function, call, args", [
    (sim.demand_ts, "TSDemand", ("C",)),
    (sim.demandcz_ts, "TSDemandCZ", ("C", "Z")),
])
def test_every_value_the_caller_asked_for_is_scaled(probe, function, call, args):
    # The engine reports one point and shrinks the count, but wrote three values.
    probe.answer(call, ret=1, nbval=1, vec_val=[7.0, 9.0, 250.0])
    _, vec_val, vec_len, _ = function(*args, 4)
    assert vec_len == 1 and vec_val.tolist() == scaled([7.0, 9.0, 250.0, 0.0])


def test_demandcz_ts_passes_code_zone_and_size(probe):
    probe.answer("TSDemandCZ", ret=-2, mode=1)
    assert [a.tolist() if hasattr(a, "tolist") else a for a in sim.demandcz_ts("IND", "EAST", 2)] == [
        [0.0, 0.0], [0.0, 0.0], -2, 1]
    assert probe.calls() == [("TSDemandCZ", {"scode": b"IND", "szone": b"EAST", "nbval": 2, "vec_tim": (0.0, 0.0),
                                             "vec_val": (0.0, 0.0), "mode": 0})]


@pytest.mark.parametrize("function, args", [(sim.demand_ts, ("C",)), (sim.demandcz_ts, ("C", "Z")),
                                            (sim.device_ts, ("D",))])
def test_fill_sizes(probe, function, args):
    vec_tim, vec_val, _, _ = function(*args, 0)
    assert vec_tim.shape == vec_val.shape == (0,) and probe.calls()[0][1]["nbval"] == 0
    probe.reset()
    with pytest.raises(ValueError) as info:
        function(*args, -1)
    assert str(info.value) == NEGATIVE and probe.calls() == []


@pytest.mark.parametrize("sattr, cut", [
    ("STATUS", b"STAT"), ("Q", b"Q   "), ("", b"    "), (None, b"    "), ("SETT", b"SETT"), (b"S\0ET", b"S   "),
])
def test_device_attribute_reaches_fill_as_four_characters_and_count_as_given(probe, sattr, cut):
    probe.answer("TSDevice", ret=2, mode=7, vec_val=[1.0, 0.0])
    vec_tim, vec_val, vec_len, mode = sim.device_ts("PU1", 3, sattr=sattr)
    sim.device_tslen("PU1", sattr)
    given = b"" if sattr is None else sattr if isinstance(sattr, bytes) else sattr.encode()
    assert probe.calls() == [
        ("TSDevice", {"sid": b"PU1", "sattr": cut, "nbval": 3, "fixed_interval": 0.0, "vec_tim": (0.0,) * 3,
                      "vec_val": (0.0,) * 3, "mode": 0}),
        ("NBTSDevice", {"sid": b"PU1", "sattr": given.split(b"\0")[0].ljust(len(given)), "nbval": 0}),
    ]
    assert (vec_len, mode, vec_val.tolist()) == (2, 7, [1.0, 0.0, 0.0])  # device values are not scaled


def test_device_tslen_without_attribute_passes_the_empty_text(probe):
    probe.answer("NBTSDevice", ret=5, nbval=24)
    assert sim.device_tslen("V1") == 24
    assert probe.calls() == [("NBTSDevice", {"sid": b"V1", "sattr": b"", "nbval": 0})]


@pytest.mark.parametrize("interval, passed", [(-1.0, 0.0), (math.nan, 0.0), (-0.0, 0.0), (900.0, 900.0)])
def test_device_fixed_interval_is_clamped(probe, interval, passed):
    sim.device_ts("PU1", 1, interval)
    received = probe.calls()[0][1]["fixed_interval"]
    assert received == passed and math.copysign(1.0, received) == 1.0


def message(function, ordinal, name, kind):
    return f"_pyqulsim2025.{function}() {ordinal} ({name}) can't be converted to {kind}"


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal}`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("call, error, text", [
    (lambda: sim.demand_tslen("\u00e9"), UnicodeError, text_message("1st argument", "scode", "demand_tslen")),
    (lambda: sim.demandcz_tslen("C", "\u00e9"), UnicodeError, text_message("2nd argument", "szone", "demandcz_tslen")),
    (lambda: sim.demandcz_ts("\u00e9", "Z", 1), UnicodeError, text_message("1st argument", "scode", "demandcz_ts")),
    (lambda: sim.demandcz_ts("C", "\u00e9", 1), UnicodeError, text_message("2nd argument", "szone", "demandcz_ts")),
    (lambda: sim.demand_ts("C", "x"), ValueError, message("demand_ts", "2nd argument", "nbval", "int")),
    (lambda: sim.demandcz_ts("C", "Z", None), TypeError, message("demandcz_ts", "3rd argument", "nbval", "int")),
    (lambda: sim.device_tslen("\u00e9"), UnicodeError, text_message("1st argument", "sid", "device_tslen")),
    (lambda: sim.device_tslen("D", "\u00e9"), UnicodeError, text_message("1st keyword", "sattr", "device_tslen")),
    (lambda: sim.device_ts("D", []), IndexError, message("device_ts", "2nd argument", "nbval", "int")),
    (lambda: sim.device_ts("D", 1, "x"), ValueError, message("device_ts", "1st keyword", "fixed_interval", "float")),
    (lambda: sim.device_ts("D", 1, sattr="\u00e9"), UnicodeError, text_message("2nd keyword", "sattr", "device_ts")),
])
def test_argument_failures(probe, call, error, text):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == text
    assert probe.calls() == []


# ---------------------------------------------------------------------------------------------
# Our engine


def node_demand(stored, node):
    return stored["node_demand"][:, stored["nodes"].index(node)].astype(np.float64)


def test_code_demands_share_each_junction_demand_among_its_codes(stored):
    # Up to 4:00 pattern PD gives 0.6 and PI 1.0: J2 asks 2.5 x 0.6 DOMESTIC and 1.0 INDUSTRY.
    domestic = 0.6 * node_demand(stored, "J2") + node_demand(stored, "J3") + node_demand(stored, "J7")
    industry = 0.4 * node_demand(stored, "J2") + node_demand(stored, "J5")
    for scode, szone, expected in [
        ("DOMESTIC", None, domestic), ("INDUSTRY", None, industry), ("DEFAULT", None, node_demand(stored, "J1")),
        ("DOMESTIC", "NORTH", 0.6 * node_demand(stored, "J2")),
        ("INDUSTRY", "NORTH", industry),
        ("DOMESTIC", "", domestic),  # the empty zone is every junction
    ]:
        count = sim.demand_tslen(scode) if szone is None else sim.demandcz_tslen(scode, szone)
        assert count == 5
        vec_tim, vec_val, vec_len, mode = (sim.demand_ts(scode, count) if szone is None
                                           else sim.demandcz_ts(scode, szone, count))
        assert (vec_len, mode) == (5, 0) and vec_tim.tolist() == stored["times"]
        np.testing.assert_allclose(vec_val, expected, rtol=2e-6, atol=1e-6)


def test_code_demands_follow_the_patterns_over_time(results):
    results([0, 14400, 28800], node_demand={"J2": [10.0, 20.0, 30.0]})
    _, vec_val, vec_len, _ = sim.demandcz_ts("DOMESTIC", "NORTH", 3)
    # PD gives 0.6, 0.8 and 1.2 in the first three pattern periods of 4:00.
    shares = [1.5 / 2.5, 2.0 / 3.0, 3.0 / 4.0]
    assert vec_len == 3
    np.testing.assert_allclose(vec_val, np.multiply([10.0, 20.0, 30.0], shares), rtol=2e-6)


@pytest.mark.parametrize("scode, szone, status", [("NOPE", None, 305), ("DOMESTIC", "NOPE", 306)])
def test_unknown_codes_and_zones(stored, scode, szone, status):
    if szone is None:
        assert sim.demand_tslen(scode) == 0 and sim.demand_ts(scode, 2)[2] == -status
    else:
        assert sim.demandcz_tslen(scode, szone) == 0 and sim.demandcz_ts(scode, szone, 2)[2] == -status


@pytest.mark.parametrize("sid, sattr, quantity, mode", [
    ("PU1", "", "link_status", 7),
    ("PU1", "SPEED", "link_setting", 7),
    ("V1", "SETTING", "link_setting", 8),
    ("V1", "ST", "link_status", 8),
    ("P6", "STATUS", "link_status", 6),
    ("PU1", "FLOW", "link_flow", 7),
    ("V1", "HEADLOSS", "link_headloss", 8),  # reaches the fill as HEAD, a node attribute's name
    ("P2", "VELOCITY", "link_velocity", 6),
])
def test_device_series_count_then_fill(stored, sid, sattr, quantity, mode):
    count = sim.device_tslen(sid, sattr)
    vec_tim, vec_val, vec_len, got_mode = sim.device_ts(sid, count, sattr=sattr)
    assert (count, vec_len, got_mode) == (5, 5, mode)
    assert vec_tim.tolist() == stored["times"]
    assert vec_val.tolist() == stored[quantity][:, stored["links"].index(sid)].tolist()


def test_device_series_at_a_fixed_interval(stored):
    vec_tim, vec_val, vec_len, _ = sim.device_ts("PU1", 10, 5400.0, "Q")
    assert vec_len == 3 and vec_tim[:3].tolist() == [0.0, 5400.0, 10800.0]
    expected = np.interp([0, 5400, 10800], stored["times"], stored["link_flow"][:, stored["links"].index("PU1")])
    np.testing.assert_allclose(vec_val[:3], expected, rtol=1e-6)


@pytest.mark.parametrize("sid, sattr, status", [("NOPE", "", 302), ("J1", "", 302), ("PU1", "ZZZZ", 402),
                                                ("PU1", "LENGTH", 403)])
def test_device_failures(stored, sid, sattr, status):
    assert sim.device_tslen(sid, sattr) == 0
    assert sim.device_ts(sid, 3, sattr=sattr)[2] == -status
