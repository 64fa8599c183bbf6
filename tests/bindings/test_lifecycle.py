"""Opening and closing the engine, its version, batch mode and working folder."""
import os

import pytest

import _pyqulsim2025 as sim


@pytest.mark.parametrize("opener, threshold", [(sim.inivto, 20161124), (sim.inivtofld, 20160706)])
@pytest.mark.parametrize("offset", [-1, 0, 1])
def test_open_status_threshold(probe, code, opener, threshold, offset):
    probe.set_open_code(threshold + offset)
    expected = threshold + offset if offset >= 0 else -(threshold + offset)
    assert opener() == expected
    assert int(sim.pyqulsim.vers_quldll) == threshold + offset


@pytest.mark.parametrize("raw", [-3, 0, -2147483648])
def test_open_results_at_or_below_zero_pass_unchanged(probe, code, raw):
    probe.set_open_code(raw)
    assert sim.inivto() == raw
    assert sim.inivtofld() == raw
    assert int(sim.pyqulsim.vers_quldll) == raw


@pytest.mark.parametrize("args, folder", [((), b""), ((None,), b""), (("here",), b"here"),
                                          ((b"a  b",), b"a  b")])
def test_inivtofld_always_passes_its_folder(probe, code, args, folder):
    sim.inivtofld(*args)
    assert probe.calls() == [("VBOpenVorteloFld", {"folder": folder})]


def test_inivto_makes_the_plain_open_call(probe, code):
    sim.inivto()
    assert probe.calls() == [("VBOpenVortelo", {})]


def test_closing_keeps_the_build_date_code(probe, code):
    probe.set_open_code(20170101)
    sim.inivto()
    assert sim.closevto() is None
    assert int(sim.pyqulsim.vers_quldll) == 20170101
    assert [name for name, _ in probe.calls()] == ["VBOpenVortelo", "VBCloseVortelo"]


def test_our_engine_opens_with_every_gate_open(code):
    status = sim.inivto()
    assert status >= 20161124
    assert sim.inivtofld() == status
    sim.closevto()


def test_dll_version_passes_the_engine_number_without_storing_it(probe, code):
    code(20150101)
    probe.answer("VersionVortelo", ret=-12)
    assert sim.dll_version() == -12
    assert int(sim.pyqulsim.vers_quldll) == 20150101


def test_batchmode_returns_the_engine_result(probe):
    probe.answer("SetBatchMode", ret=77)
    assert sim.batchmode(2.9) == 77
    assert probe.calls() == [("SetBatchMode", {"batch": 2})]


@pytest.mark.parametrize("written, expected", [(255, -1), (128, -128), (127, 127), (1, 1), (0, 0)])
def test_cwfold_returns_the_engine_byte_sign_extended(probe, written, expected):
    probe.answer("cChangeWorkFolder", exists=written)
    assert sim.cwfold("anywhere") == expected


def test_cwfold_flag_tells_whether_the_folder_exists(tmp_path):
    assert sim.inivtofld(str(tmp_path)) > 0
    try:
        (tmp_path / "sub").mkdir()
        assert sim.cwfold("sub") == 1
        assert sim.cwfold(str(tmp_path / "missing")) == 0
        assert sim.cwfold(os.fsencode(tmp_path)) == 1
    finally:
        sim.closevto()


EXAMPLES = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "examples")


def test_closing_forgets_the_model_the_queue_and_every_walk(code):
    assert sim.inivtofld(os.path.abspath(EXAMPLES)) > 0
    try:
        assert sim.cmdfile("looped_measures.cmd", "looped.inp") == 0
        assert sim.nbobjects(1) > 0
        assert sim.tablecount("DIAMETER", 6) > 0
        assert sim.getcodescount(True) > 0
        assert sim.control_init("ALL") > 0 and sim.control_idx(1)[0]
        nbelt, _ = sim.getselectlen("SMALL")
        assert nbelt > 0
        sim.addcmd("TITLE queued before closing")
    finally:
        sim.closevto()
    sim.inivto()
    try:
        assert sim.nbobjects(1) == 0
        assert sim.nexttableentry() == (b"", 0, 0)
        assert sim.nextcodecsmnodecount() == (b"", 0.0, 0, 0)
        assert sim.control_data(1)[0] == b""
        assert sim.getselect(nbelt).tolist() == [0] * nbelt
        assert sim.commit() == 0
        assert sim.getvar("TITLE")[0] == b""
    finally:
        sim.closevto()
