"""Water-quality samples, list-valued link and tank attributes, and result blocks by position."""
import numpy as np
import pytest

import _pyqulsim2025 as sim

LINK, NODE = 1, 2
NEGATIVE = "failed to create intent(cache|hide)|optional array-- must have defined dimensions but got (-1,)"


# ---------------------------------------------------------------------------------------------
# What reaches the engine, what comes back


def test_wqcompmaxcount_returns_the_call_result(probe):
    probe.answer("GetNBMaxWQcomp", ret=3)
    assert sim.wqcompmaxcount() == 3
    assert probe.calls() == [("GetNBMaxWQcomp", {})]


@pytest.mark.parametrize("ret, written, nvec", [(-1, 7, 0), (-(2**31), 7, 0), (0, 7, 7), (5, 9, 9), (None, None, 0)])
def test_wqdatainit_clears_the_count_of_a_failed_initialisation(probe, ret, written, nvec):
    outputs = {} if written is None else {"nvec": written}
    probe.answer("GetWQDataInit", ret=ret, **outputs)
    assert sim.wqdatainit("J1") == nvec
    assert probe.calls() == [("GetWQDataInit", {"snode": b"J1", "nvec": 0})]


def test_wqdata_returns_a_whole_block(probe):
    probe.answer("GetWQData", ret=2, nvec=12, tvec=list(range(1, 13)), cvec=[0.5] * 12, snode=b"NODE5" + b" " * 13,
                 scode=b" " * 18, attr=b"C", lnod=5, lcod=0)
    iret, nvec, tvec, cvec, snode, scode, attr, lnod, lcod = sim.wqdata(100)
    assert (iret, nvec, snode, scode, attr, lnod, lcod) == (2, 12, b"NODE5", b"", b"C", 5, 0)
    assert tvec.shape == cvec.shape == (100,) and tvec.dtype == cvec.dtype == np.float32
    assert tvec.tolist() == list(range(1, 13)) + [0.0] * 88 and cvec.tolist() == [0.5] * 12 + [0.0] * 88
    # The texts reach the engine blank, with their fixed lengths 18, 18 and 2.
    assert probe.calls() == [("GetWQData", {"nvecx": 100, "nvec": 0, "tvec": (0.0,) * 100, "cvec": (0.0,) * 100,
                                            "snode": b" " * 18, "scode": b" " * 18, "attr": b"  ", "lnod": 0,
                                            "lcod": 0})]


def test_wqdata_sizes(probe):
    assert [a.shape for a in sim.wqdata(0)[2:4]] == [(0,), (0,)]
    probe.reset()
    with pytest.raises(ValueError) as info:
        sim.wqdata(-1)
    assert str(info.value) == NEGATIVE and probe.calls() == []


@pytest.mark.parametrize("kind", ["link", "tank"])
def test_list_attributes_count_then_fill(probe, kind):
    count, fill = getattr(sim, f"{kind}attr_arrcount"), getattr(sim, f"{kind}attr_arr")
    prefix = "Link" if kind == "link" else "Tank"
    probe.answer(f"{prefix}VectLenByID", ret=-9, nbval=3)
    probe.answer(f"{prefix}VectByID", ret=-9, nbval=3, vx=[1.0, 2.0, 3.0], vy=[4.0, 5.0, 6.0])
    probe.answer(f"{prefix}VectByID", ret=-9, nbval=4)
    assert count("E1", "CURVE") == 3
    vx, vy, nbval = fill(5)
    assert (vx.tolist(), vy.tolist(), nbval) == ([1.0, 2.0, 3.0, 0.0, 0.0], [4.0, 5.0, 6.0, 0.0, 0.0], 3)
    vx, vy, nbval = fill(0)
    assert vx.shape == vy.shape == (0,) and nbval == 4
    calls = probe.calls()
    assert calls == [
        (f"{prefix}VectLenByID", {"sid": b"E1", "sattr": b"CURVE", "nbval": 0}),
        (f"{prefix}VectByID", {"vec_size": 5, "nbval": 0, "vx": (0.0,) * 5, "vy": (0.0,) * 5}),
        (f"{prefix}VectByID", {"vec_size": 0, "nbval": 0, "vx": (), "vy": ()}),
    ]
    assert list(calls[1][1]) == ["vec_size", "nbval", "vx", "vy"]
    probe.reset()
    with pytest.raises(ValueError) as info:
        fill(-1)
    assert str(info.value) == NEGATIVE and probe.calls() == []


@pytest.mark.parametrize("kbin, bincidents, position, flag", [
    (0, False, 1, 0), (4, "x", 5, 1), (-1, [], 0, 0), (7, 2.5, 8, 1), (2**31 - 1, None, -(2**31), 0),
])
def test_hresults_block_shifts_the_position(probe, kbin, bincidents, position, flag):
    probe.answer("Get_HResults_AtPos", ret=99, ierr=-3)
    assert sim.hresults_block(kbin, bincidents) == -3
    assert probe.calls() == [("Get_HResults_AtPos", {"kbin": position, "bincidents": flag, "ierr": 0})]


def test_hresults_block_refuses_a_flag_without_a_truth_value(probe):
    with pytest.raises(ValueError):
        sim.hresults_block(0, np.array([1, 0]))
    assert probe.calls() == []


def test_hresults_block_xtra_returns_both_values(probe):
    probe.answer("Get_HResults_AtPos_Extra", ret=5, user_time_step=1, time_stamp=0.1)
    assert sim.hresults_block_xtra() == (1, float(np.float32(0.1)))
    probe.answer("Get_HResults_AtPos_Extra", ret=5)
    assert sim.hresults_block_xtra() == (0, 0.0)
    assert probe.calls() == [("Get_HResults_AtPos_Extra", {"user_time_step": 0, "time_stamp": 0.0})] * 2


def message(function, ordinal, name):
    return f"_pyqulsim2025.{function}() {ordinal} ({name}) can't be converted to int"


def text_message(ordinal, name, function):
    return f"string_from_pyobj failed in converting {ordinal} argument`{name}' of _pyqulsim2025.{function} to C string"


@pytest.mark.parametrize("call, error, text", [
    (lambda: sim.wqdatainit("\u00e9"), UnicodeError, text_message("1st", "snode", "wqdatainit")),
    (lambda: sim.wqdata("x"), ValueError, message("wqdata", "1st argument", "nvecx")),
    (lambda: sim.linkattr_arrcount("\u00e9", "C"), UnicodeError, text_message("1st", "sid", "linkattr_arrcount")),
    (lambda: sim.linkattr_arrcount("P", "\u00e9"), UnicodeError, text_message("2nd", "sattr", "linkattr_arrcount")),
    (lambda: sim.linkattr_arr(None), TypeError, message("linkattr_arr", "1st argument", "vec_size")),
    (lambda: sim.tankattr_arrcount("T", "\u00e9"), UnicodeError, text_message("2nd", "sattr", "tankattr_arrcount")),
    (lambda: sim.tankattr_arr("x"), ValueError, message("tankattr_arr", "1st argument", "vec_size")),
    (lambda: sim.hresults_block("x", 0), ValueError, message("hresults_block", "1st argument", "kbin")),
])
def test_argument_failures(probe, call, error, text):
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error and str(info.value) == text
    assert probe.calls() == []


# ---------------------------------------------------------------------------------------------
# Our engine


def test_results_without_water_quality_hold_no_samples(stored):
    assert sim.wqcompmaxcount() == 0
    assert sim.wqtsinfo(NODE) == (0, 0.0)
    assert sim.wqdatainit("J1") == 0 and sim.wqdatainit("NOPE") == 0
    iret, nvec, tvec, cvec, *texts = sim.wqdata(4)
    assert (iret, nvec, texts) == (0, 0, [b"", b"", b"", 0, 0]) and not tvec.any() and not cvec.any()


def test_water_quality_walk_reads_the_simulated_series(looped):
    sim.simulh()
    steps = sim.tslen()
    assert sim.wqcompmaxcount() == 1
    assert sim.wqtsinfo(NODE) == sim.wqtsinfo(LINK) == (steps, 86400.0)
    assert sim.wqtsinfo(0)[0] < 0 and sim.wqtsinfo(99)[0] < 0
    times, values, count = sim.ts(NODE, "J6", "QUALITY", steps)
    assert count == steps and 0.0 < values[-1] < 1.0  # chlorine from R1, decaying on its way

    assert sim.wqdatainit("J6") == steps
    blocks = []
    while True:
        iret, nvec, tvec, cvec, *texts = sim.wqdata(10)
        if iret == 0:
            assert nvec == 0 and texts == [b"", b"", b"", 0, 0]
            break
        assert iret == 1 and texts == [b"J6", b"Chlorine", b"C", 2, 8]
        blocks.append((tvec[:nvec], cvec[:nvec]))
    assert [len(t) for t, _ in blocks] == [10, 10, steps - 20]
    assert np.concatenate([t for t, _ in blocks]).tolist() == times.tolist()
    assert np.concatenate([c for _, c in blocks]).tolist() == values.tolist()
    # A new walk starts from the first sample; an unknown node has none.
    assert sim.wqdatainit("J6") == steps and sim.wqdata(1)[2][0] == 0.0
    assert sim.wqdatainit("NOPE") == 0 and sim.wqdata(10)[0] == 0


def test_link_lists_are_curves_and_patterns(looped):
    assert sim.linkattr_arrcount("PU1", "CURVE") == 3
    assert [a.tolist() if hasattr(a, "tolist") else a for a in sim.linkattr_arr(5)] == [
        [0.0, 40.0, 70.0, 0.0, 0.0], [60.0, 50.0, 30.0, 0.0, 0.0], 3]
    assert sim.linkattr_arr(2)[2] == 2  # the list stays chosen
    assert sim.cmd("SET PUMP PATTERN PU1 PD") == 0
    assert sim.linkattr_arrcount("PU1", "PA") == 6
    vx, vy, nbval = sim.linkattr_arr(6)
    assert nbval == 6 and vx.tolist() == [k * 14400.0 for k in range(6)]
    assert vy.tolist() == [float(np.float32(f)) for f in (0.6, 0.8, 1.2, 1.4, 1.0, 0.7)]


@pytest.mark.parametrize("sid, sattr", [("P1", "CURVE"), ("NOPE", "CURVE"), ("PU1", "NOPE"), ("PU1", "FLOW"),
                                        ("V1", "CURVE")])
def test_link_lists_that_do_not_exist_are_empty(looped, sid, sattr):
    assert sim.linkattr_arrcount("PU1", "CURVE") == 3
    assert sim.linkattr_arrcount(sid, sattr) == 0
    assert sim.linkattr_arr(4)[2] == 0  # the earlier list is forgotten


def test_tank_lists_are_volume_curves(looped):
    assert sim.tankattr_arrcount("T1", "CURVE") == 0  # a cylinder
    assert sim.cmd("CURVE VT 0 0 3 300 6 700") == 0
    assert sim.cmd("SET TANK CURVE T1 VT") == 0
    assert sim.tankattr_arrcount("T1", "CU") == 3
    vx, vy, nbval = sim.tankattr_arr(3)
    assert (vx.tolist(), vy.tolist(), nbval) == ([0.0, 3.0, 6.0], [0.0, 300.0, 700.0], 3)
    assert sim.tankattr_arrcount("J1", "CURVE") == 0 and sim.tankattr_arrcount("T1", "LEVEL") == 0


def test_result_blocks_by_position(stored):
    assert sim.hresults_block_xtra() == (0, 0.0)  # nothing loaded
    for kbin, (user_step, time) in enumerate([(1, 0.0), (1, 3600.0), (1, 7200.0), (0, 9000.0), (1, 10800.0)]):
        assert sim.hresults_block(kbin, True) == 0
        assert sim.hresults_block_xtra() == (user_step, time)
    assert len(stored["times"]) == sim.hstepcount()
    for kbin in (sim.hstepcount(), -1, 2**31 - 1):
        assert sim.hresults_block(kbin, False) == 812
        assert sim.hresults_block_xtra() == (0, 0.0)


def test_result_blocks_without_results(looped):
    assert sim.hresults_block(0, False) == 811
    assert sim.hresults_block_xtra() == (0, 0.0)


def test_closing_forgets_the_chosen_lists_and_the_loaded_block(stored):
    assert sim.linkattr_arrcount("PU1", "CURVE") == 3 and sim.hresults_block(1, 0) == 0
    sim.closevto()
    assert sim.inivto() > 0
    assert sim.linkattr_arr(3)[2] == 0 and sim.hresults_block_xtra() == (0, 0.0)
