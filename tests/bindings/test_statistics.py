"""Quantiles and threshold durations of result series, and the wall shear stress of a pipe."""
import math

import numpy as np
import pytest

import _pyqulsim2025 as sim

LINK, NODE, TANK, RESERVOIR, JUNCTION, PIPE, PUMP, VALVE = range(1, 9)
ARRAY = "_pyqulsim2025._pyqulsim2025.{}: failed to create array from the {}"


def f32(x):
    return float(np.float32(x))


# ---------------------------------------------------------------------------------------------
# What reaches the engine, what comes back


def test_stat_quantiles_reorders_arguments_and_returns_a_column_major_table(probe):
    probe.answer("cQuantiles", ret=5, tabres=[1.0, 2.0, 3.0, 4.0, 5.0, 6.0])
    tabres = sim.stat_quantiles(NODE, "P", [10.0, 50.0, 90.0], [4, 7])
    calls = probe.calls()
    assert calls == [("cQuantiles", {"typres": NODE, "sattr": b"P", "nqtl": 3, "qtl": (10.0, 50.0, 90.0), "lres": 2,
                                     "bufres": (4, 7), "tabres": (0.0,) * 6})]
    assert list(calls[0][1]) == ["typres", "sattr", "nqtl", "qtl", "lres", "bufres", "tabres"]
    assert tabres.dtype == np.float32 and tabres.shape == (2, 3) and tabres.flags.f_contiguous
    assert tabres.tolist() == [[1.0, 3.0, 5.0], [2.0, 4.0, 6.0]]  # element i, level j at i + 2 j


def test_quantile_arrays_are_converted_to_their_types(probe):
    sim.stat_quantiles(PIPE, "Q", [0.1, 99.9], np.array([2.9, -1.5, 3.0]))
    args = probe.calls()[0][1]
    assert args["qtl"] == (f32(0.1), f32(99.9)) and args["bufres"] == (2, -1, 3)


@pytest.mark.parametrize("kwargs, lres, nqtl", [
    ({"lres": 1}, 1, 2), ({"nqtl": 1}, 5, 1), ({"lres": 0}, 0, 2), ({"nqtl": 0, "lres": 2}, 2, 0),
    ({"lres": None, "nqtl": None}, 5, 2),
])
def test_stat_quantiles_takes_fewer_rows_or_levels(probe, kwargs, lres, nqtl):
    tabres = sim.stat_quantiles(PIPE, "Q", [25.0, 75.0], [1, 2, 3, 4, 5], **kwargs)
    assert tabres.shape == (lres, nqtl)
    args = probe.calls()[0][1]
    assert (args["lres"], args["nqtl"], args["bufres"], len(args["qtl"])) == (lres, nqtl, (1, 2, 3, 4, 5)[:lres], nqtl)


@pytest.mark.parametrize("call, text", [
    (lambda: sim.stat_quantiles(PIPE, "Q", [50.0], [1, 2], lres=3),
     ARRAY.format("stat_quantiles", "4th argument `bufres`") + " -- 0-th dimension must be fixed to 3 but got 2"),
    (lambda: sim.stat_quantiles(PIPE, "Q", [50.0], [1, 2], nqtl=2),
     ARRAY.format("stat_quantiles", "3rd argument `qtl`") + " -- 0-th dimension must be fixed to 2 but got 1"),
    (lambda: sim.stat_squantiles("S", "Q", 2, [50.0], nqtl=4),
     ARRAY.format("stat_squantiles", "4th argument `qtl`") + " -- 0-th dimension must be fixed to 4 but got 1"),
    (lambda: sim.stat_duration(PIPE, "Q", ">", 1.0, [], lres=1),
     ARRAY.format("stat_duration", "5th argument `bufres`") + " -- 0-th dimension must be fixed to 1 but got 0"),
])
def test_counts_beyond_their_arrays_are_refused_before_the_engine(probe, call, text):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value) == text and probe.calls() == []


@pytest.mark.parametrize("call, bounds", [
    (lambda: sim.stat_quantiles(PIPE, "Q", [50.0], [1], lres=-1), "(-1,1,)"),
    (lambda: sim.stat_squantiles("S", "Q", -2, [50.0, 60.0]), "(-2,2,)"),
    (lambda: sim.stat_sduration("S", "Q", ">", 1.0, -1), "(-1,)"),
])
def test_negative_counts_fail_at_the_table(probe, call, bounds):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value).endswith("must have defined dimensions but got " + bounds) and probe.calls() == []


def test_empty_tables_still_call_the_engine(probe):
    assert sim.stat_quantiles(PIPE, "Q", [50.0], []).shape == (0, 1)
    assert sim.stat_duration(PIPE, "Q", ">", 1.0, []).shape == (0,)
    assert [(name, args["lres"]) for name, args in probe.calls()] == [("cQuantiles", 0), ("cDuree_Cumulee", 0)]


def test_stat_squantiles_passes_the_selection(probe):
    probe.answer("cSQuantiles", tabres=[1.5, 2.5])
    tabres = sim.stat_squantiles("SMALL", "V", 2, [50.0])
    calls = probe.calls()
    assert calls == [("cSQuantiles", {"sel": b"SMALL", "sattr": b"V", "nqtl": 1, "qtl": (50.0,), "lres": 2,
                                      "tabres": (0.0, 0.0)})]
    assert list(calls[0][1]) == ["sel", "sattr", "nqtl", "qtl", "lres", "tabres"]
    assert tabres.shape == (2, 1) and tabres[:, 0].tolist() == [1.5, 2.5]


def test_stat_duration_puts_the_count_before_the_numbers(probe):
    probe.answer("cDuree_Cumulee", tabres=[3600.0, 0.0, 7200.0])
    tabres = sim.stat_duration(NODE, "P", ">=", 2.5, [1, 2, 3])
    calls = probe.calls()
    assert calls == [("cDuree_Cumulee", {"typres": NODE, "sattr": b"P", "sop": b">=", "seuil": 2.5, "lres": 3,
                                         "bufres": (1, 2, 3), "tabres": (0.0,) * 3})]
    assert list(calls[0][1]) == ["typres", "sattr", "sop", "seuil", "lres", "bufres", "tabres"]
    assert tabres.shape == (3,) and tabres.tolist() == [3600.0, 0.0, 7200.0]


def test_stat_sduration_keeps_the_python_order(probe):
    tabres = sim.stat_sduration("SMALL", "V", "<", 0.1, 2)
    calls = probe.calls()
    assert calls == [("cSDuree_Cumulee", {"sel": b"SMALL", "sattr": b"V", "sop": b"<", "seuil": f32(0.1),
                                          "lres": 2, "tabres": (0.0, 0.0)})]
    assert list(calls[0][1]) == ["sel", "sattr", "sop", "seuil", "lres", "tabres"]
    assert tabres.shape == (2,)


@pytest.mark.parametrize("v, passed", [(-1.5, 1.5), (1.5, 1.5), (-0.0, 0.0), (-math.inf, math.inf), ("-2", 2.0)])
def test_shearstr_passes_the_velocity_magnitude(probe, v, passed):
    probe.answer("cShearStr", ret=9, s=4.5, ds=0.25)
    assert sim.shearstr("P1", v) == (4.5, 0.25)
    args = probe.calls()[0][1]
    assert args == {"sid": b"P1", "v": passed, "s": 0.0, "ds": 0.0} and math.copysign(1.0, args["v"]) == 1.0


def test_shearstr_velocity_not_a_number_loses_its_sign(probe):
    sim.shearstr("P1", -math.nan)
    assert math.isnan(probe.calls()[0][1]["v"]) and math.copysign(1.0, probe.calls()[0][1]["v"]) == 1.0


def test_shearstr_identifier_ends_with_a_zero_byte_after_its_length(probe):
    # A zero byte inside the text cuts it; the blanks fill it up to its length, then the zero byte.
    sim.shearstr(b"P12\0tail", 1.0)
    sim.shearstr("", 1.0)
    sim.shearstr(7, 1.0)
    assert [args["sid"] for _, args in probe.calls()] == [b"P12     ", b"", b"7"]


def message(function, ordinal, name, kind):
    return f"_pyqulsim2025.{function}() {ordinal} ({name}) can't be converted to {kind}"


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal} argument`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("call, error, text", [
    (lambda: sim.stat_quantiles("x", "Q", [1.0], [1]), ValueError,
     message("stat_quantiles", "1st argument", "typres", "int")),
    (lambda: sim.stat_quantiles(1, "\u00e9", [1.0], [1]), UnicodeError, text_message("2nd", "sattr", "stat_quantiles")),
    (lambda: sim.stat_quantiles(1, "Q", ["a"], [1]), ValueError, None),
    (lambda: sim.stat_quantiles(1, "Q", [1.0], [1], nqtl="x"), ValueError,
     message("stat_quantiles", "2nd keyword", "nqtl", "int")),
    (lambda: sim.stat_quantiles(1, "Q", [1.0], [1], lres="x"), ValueError,
     message("stat_quantiles", "1st keyword", "lres", "int")),
    (lambda: sim.stat_squantiles("\u00e9", "Q", 1, [1.0]), UnicodeError, text_message("1st", "sel", "stat_squantiles")),
    (lambda: sim.stat_squantiles("S", "Q", None, [1.0]), TypeError,
     message("stat_squantiles", "3rd argument", "lres", "int")),
    (lambda: sim.stat_duration(1, "Q", "\u00e9", 1.0, [1]), UnicodeError, text_message("3rd", "sop", "stat_duration")),
    (lambda: sim.stat_duration(1, "Q", ">", "x", [1]), ValueError,
     message("stat_duration", "4th argument", "seuil", "float")),
    (lambda: sim.stat_sduration("S", "Q", ">", 1.0, "x"), ValueError,
     message("stat_sduration", "5th argument", "lres", "int")),
    (lambda: sim.shearstr("\u00e9", 1.0), UnicodeError, text_message("1st", "sid", "shearstr")),
    (lambda: sim.shearstr("P1", None), TypeError, message("shearstr", "2nd argument", "v", "float")),
])
def test_argument_failures(probe, call, error, text):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and (text is None or str(info.value) == text)
    assert probe.calls() == []


def test_conversion_order_reports_the_arrays_before_the_counts(probe):
    with pytest.raises(ValueError) as info:
        sim.stat_quantiles(1, "Q", [1.0], [["a"]], lres="x", nqtl="y")
    assert "lres" not in str(info.value) and "nqtl" not in str(info.value)
    with pytest.raises(ValueError) as info:
        sim.stat_quantiles(1, "Q", [1.0], [1], lres="x", nqtl="y")
    assert str(info.value) == message("stat_quantiles", "2nd keyword", "nqtl", "int")


# ---------------------------------------------------------------------------------------------
# Our engine


def link_series(stored, quantity, link):
    return stored["link_" + quantity][:, stored["links"].index(link)]


LEVELS = [0.0, 10.0, 25.0, 50.0, 62.5, 90.0, 100.0]


def test_quantiles_agree_with_numpy(stored):
    tabres = sim.stat_quantiles(PIPE, "FLOW", LEVELS, [1, 3, 8])
    for row, pipe in enumerate(["P1", "P3", "P8"]):
        expected = np.percentile(link_series(stored, "flow", pipe), LEVELS)
        np.testing.assert_allclose(tabres[row], expected, rtol=1e-6, atol=1e-6)
    pressures = stored["node_pressure"][:, stored["nodes"].index("T1")]
    np.testing.assert_allclose(sim.stat_quantiles(TANK, "P", LEVELS, [1])[0], np.percentile(pressures, LEVELS),
                               rtol=1e-6, atol=1e-6)


def test_quantiles_leave_what_they_cannot_compute(stored):
    tabres = sim.stat_quantiles(PIPE, "V", [50.0, -1.0, 100.5, math.nan], [2, 0, 9, 1])
    assert tabres[0, 0] == pytest.approx(np.percentile(link_series(stored, "velocity", "P2"), 50.0), rel=1e-6)
    assert not tabres[:, 1:].any() and not tabres[1:3].any()
    assert tabres[3, 0] != 0.0
    assert not sim.stat_quantiles(PIPE, "NOPE", [50.0], [1]).any()
    assert not sim.stat_quantiles(42, "Q", [50.0], [1]).any()
    assert not sim.stat_quantiles(PUMP, "V", [50.0], [1]).any()  # pumps have no velocity


def test_selection_quantiles_read_the_members(stored):
    nbelt, typelt = sim.getselectlen("SMALL")
    assert (nbelt, typelt) == (2, PIPE)
    tabres = sim.stat_squantiles("SMALL", "Q", nbelt + 1, LEVELS)
    for row, pipe in enumerate(["P6", "P7"]):
        np.testing.assert_allclose(tabres[row], np.percentile(link_series(stored, "flow", pipe), LEVELS), rtol=1e-6,
                                   atol=1e-6)
    assert not tabres[2].any()  # past the members
    assert not sim.stat_squantiles("NOPE", "Q", 2, LEVELS).any()


@pytest.mark.parametrize("sop, holds", [
    (">", np.greater), (" >= ", np.greater_equal), ("<", np.less), ("le", np.less_equal), ("=", np.equal),
    ("==", np.equal), ("<>", np.not_equal), ("!=", np.not_equal), ("GT", np.greater), ("Ne", np.not_equal),
])
def test_durations_agree_with_numpy(stored, sop, holds):
    times = np.array(stored["times"], dtype=np.float64)
    velocities = [link_series(stored, "velocity", p) for p in ("P1", "P2", "P8")]
    threshold = float(np.median(velocities[0]))  # met exactly at one step
    tabres = sim.stat_duration(PIPE, "V", sop, threshold, [1, 2, 8])
    expected = [np.sum(np.diff(times)[holds(v[:-1], np.float32(threshold))]) for v in velocities]
    assert tabres.tolist() == expected


def test_selection_durations_and_unknown_comparisons(stored):
    tabres = sim.stat_sduration("SMALL", "FLOW", ">", 0.0, 3)
    for row, pipe in enumerate(["P6", "P7"]):
        flows = link_series(stored, "flow", pipe)
        assert tabres[row] == np.sum(np.diff(stored["times"])[flows[:-1] > 0])
    assert tabres[2] == 0.0
    assert not sim.stat_duration(PIPE, "V", "~", 0.0, [1, 2]).any()
    assert not sim.stat_sduration("SMALL", "V", "", 0.0, 2).any()


def test_statistics_without_results_leave_zeros(looped):
    assert not sim.stat_quantiles(PIPE, "Q", [50.0], [1, 2]).any()
    assert not sim.stat_duration(PIPE, "Q", "<", 100.0, [1, 2]).any()


def test_shear_stress_is_the_utility_computation(looped):
    utl = pytest.importorskip("_pyqulutl")
    # SI units and Hazen-Williams: diameter in mm, the coefficient as it is.
    assert sim.shearstr("P1", -1.2) == utl.shearstress(200.0, 110.0, 1.2)
    assert sim.shearstr("P6", 0.0) == utl.shearstress(100.0, 100.0, 0.0)
    # Darcy-Weisbach: a sand roughness in mm.
    assert sim.cmd("OPTION HEADLOSS D-W") == 0
    assert sim.setbranchattrbyid("P1", "ROUGHNESS", 0.5) == 0
    assert sim.shearstr("P1", 1.2) == utl.shearstress(200.0, 0.5, 1.2)
    # US units: inches, thousandths of a foot and feet per second, the derivative per ft/s.
    assert sim.cmd("OPTION UNITS GPM") == 0
    s, ds = utl.shearstress(200.0 * 25.4, 0.5 * 0.3048, f32(1.2) * 0.3048)
    assert sim.shearstr("P1", 1.2) == (s, f32(ds * 0.3048))


@pytest.mark.parametrize("commands, sid", [
    ([], "PU1"), ([], "NOPE"), ([], "J1"),
    (["OPTION HEADLOSS C-M"], "P1"),
    (["ADD PIPE PX J1 J3 100 150 40"], "PX"),  # a Hazen-Williams coefficient of 40 fits neither law
])
def test_shear_stress_without_a_law(looped, commands, sid):
    for command in commands:
        assert sim.cmd(command) == 0
    assert sim.shearstr(sid, 1.0) == (0.0, 0.0)
