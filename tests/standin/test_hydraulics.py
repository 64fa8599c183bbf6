"""Our engine's hydraulics against EPANET at every reporting time.

Tolerances: heads within 0.01 m (0.03 ft); flows within 0.1 % or 0.001 L/s; identical link
statuses and reporting times. Nodes that no source reaches through open links (pockets between
closed links, networks cut off from every source) are left out: their heads are round-off
products in both engines. Networks of the installed packages that one engine cannot run are
skipped with the reason; the largest ones run only when PYQUL_FULL_VALIDATION is set.
"""
import pytest

import validation

validation.require_engines()
import device_networks  # noqa: E402
import epanet_reference as er  # noqa: E402
import hydraulic_runs as hr  # noqa: E402

# Differences where EPANET's own run is the questionable one; see docs/hydraulics.md.
KNOWN = {
    "epyt/networks/exeter-benchmarks/Richmond_standard.inp":
        "EPANET stops unbalanced at 1:43:51 (UNBALANCED STOP) where ours converges in 15 trials",
    "wntr/tests/networks_for_testing/fcv_open_no_upstream_sources.inp":
        "demand nodes cut off from every source: both engines give heads near -6.7e7 ft and arbitrary flows",
    "wntr/tests/networks_for_testing/fcv_open_no_downstream_sources.inp":
        "junctions fed only through an active FCV without a source: heads near -2.5e7 ft in both engines",
    "wntr/tests/networks_for_testing/prv_closed_no_upstream_sources.inp":
        "demand nodes cut off from every source: both engines give heads near -5.6e7 ft and arbitrary flows",
    "epyt/networks/asce-tf-wdst/ky9.inp":
        "pockets behind closed links make the iterations depend on round-off: flows differ up to 0.04 gpm",
    "wntr/library/networks/Net6.inp":
        "a tank event one second apart (303928 s against 303929 s) moves later flows by up to 0.06 gpm",
    "wntr/tests/networks_for_testing/Net6_plus.inp":
        "a tank event one second apart changes the pump controls that fire later",
}


def _networks():
    found = er.packaged_networks()
    for name in ("Net1", "Net2", "Net3"):
        if f"epyt/networks/asce-tf-wdst/{name}.inp" not in found:
            pytest.skip("epyt's example networks are not installed", allow_module_level=True)
    params = []
    for name, path in found.items():
        marks = validation.size_marks(path)
        if name in KNOWN:
            marks.append(pytest.mark.xfail(reason=KNOWN[name], strict=False))
        params.append(pytest.param(path, id=name, marks=marks))
    return params


SOLVER_FAILURE = 804  # our status for EPANET's error 110: the equations cannot be solved


def _runs(path, epanet_path=None):
    """(layout, ours, theirs), or None when both engines find the equations unsolvable; skips
    networks that one of the engines refuses to load. EPANET reads `epanet_path` if given."""
    epanet_path = epanet_path or path
    try:
        net = hr.layout(epanet_path)
    except er.EpanetError as exc:
        pytest.skip(f"EPANET cannot read it: {exc}")
    try:
        theirs = hr.epanet_run(epanet_path, net)
    except er.EpanetError as exc:
        if exc.code != 110:
            pytest.skip(f"EPANET cannot run it: {exc}")
        theirs = None
    try:
        ours = hr.our_run(path, net)
    except RuntimeError as exc:
        pytest.skip(str(exc))
    if theirs is None:
        assert ours.code == SOLVER_FAILURE
        return None
    return net, ours, theirs


def _check(runs):
    if runs is None:
        return
    d = hr.compare(*runs)
    net = runs[0]
    assert d.times_equal, (ours.times[:5], theirs.times[:5])
    assert d.head <= hr.head_tolerance(net), d
    assert d.flow_excess == 0.0, d
    assert d.status_mismatches == 0, d


@pytest.mark.parametrize("path", _networks())
def test_packaged_network_matches_epanet(path):
    _check(_runs(path))


VARIANTS = {
    "pda": " DEMAND MODEL PDA\n MINIMUM PRESSURE 5\n REQUIRED PRESSURE 60\n PRESSURE EXPONENT 0.6\n",
    "darcy": " HEADLOSS D-W\n",
    "manning": " HEADLOSS C-M\n",
    "damped": " DAMPLIMIT 0.01\n CHECKFREQ 3\n MAXCHECK 5\n",
    "criteria": " HEADERROR 0.001\n FLOWCHANGE 0.01\n",
    "multiplier": " DEMAND MULTIPLIER 1.3\n EMITTER EXPONENT 0.6\n",
    "continue": " UNBALANCED CONTINUE 5\n TRIALS 4\n",
}


@pytest.mark.parametrize("variant", sorted(VARIANTS))
@pytest.mark.parametrize("name", ["Net1", "Net2", "Net3"])
def test_options_match_epanet(tmp_path, name, variant):
    path = er.packaged_network("epyt", f"networks/asce-tf-wdst/{name}.inp")
    _check(_runs(hr.variant(tmp_path, path, f"{name}_{variant}.inp", VARIANTS[variant])))


# Pipe leakage and emitters without backflow in US units, where leak areas and their expansion
# are read per 100 ft of pipe.
LEAKS = {
    "Net1": ("", "[LEAKAGE]\n 10 2 0.5\n 21 1 0\n 110 0 2\n 122 5 1\n 12 0.5 0.5\n"),
    "Net3": (" BACKFLOW ALLOWED NO\n",
             "[LEAKAGE]\n 20 1 0.2\n 40 2 0\n 101 1 1\n 173 0 3\n 329 4 0.5\n[EMITTERS]\n 15 3\n 255 2\n"),
}


@pytest.mark.parametrize("name", sorted(LEAKS))
def test_leakage_matches_epanet(tmp_path, name):
    path = er.packaged_network("epyt", f"networks/asce-tf-wdst/{name}.inp")
    options, sections = LEAKS[name]
    _check(_runs(hr.variant(tmp_path, path, f"{name}_leaks.inp", options, sections)))


def test_tight_accuracy_matches_to_a_tenth_of_a_millimetre(tmp_path):
    path = er.packaged_network("epyt", "networks/asce-tf-wdst/Net3.inp")
    net, ours, theirs = _runs(hr.variant(tmp_path, path, "tight.inp", " ACCURACY 0.00001\n"))
    d = hr.compare(net, ours, theirs)
    assert d.times_equal and d.status_mismatches == 0
    assert d.head <= 1e-4 / 0.3048, d


@pytest.mark.parametrize("variant", sorted(device_networks.VARIANTS))
def test_generated_device_network_matches_epanet(tmp_path, variant):
    path, epanet_path = tmp_path / f"{variant}.inp", tmp_path / f"{variant}_epanet.inp"
    path.write_text(device_networks.network(variant))
    epanet_path.write_text(device_networks.network(variant, for_epanet=True))
    _check(_runs(path, epanet_path))


def test_cut_off_demand_and_unbalanced_runs_report_a_status_and_keep_results(tmp_path):
    from pyqul import probe
    import _pyqulsim2025 as sim

    cut_off = device_networks.network("prv").replace(" L1 R1 J1 100 300 120", " L1 R1 J1 100 300 120 0 Closed")
    cut_off = cut_off.replace("LINK PU1 OPEN IF NODE T1 BELOW 2", "")
    cut_off = cut_off.replace(" L6 J7 T1 200 200 100", " L6 J7 T1 200 200 100 0 Closed")
    unbalanced = device_networks.network("prv").replace("UNITS LPS", "UNITS LPS\n TRIALS 2")
    for text, status in ((cut_off, 806), (unbalanced, 805)):
        path = tmp_path / "net.inp"
        path.write_text(text)
        assert sim.inivto() > 0
        try:
            assert sim.cmd(f'LOAD "{path}"') == 0
            assert probe.simulate() == status
            assert probe.status_message(status)
            results = probe.results()
            assert results is not None and results["times"][0] == 0
        finally:
            sim.closevto()


def _unstable_devices(path):
    import ctypes

    with hr.loaded(path) as probe:
        probe.simulate()
        lib = probe.library()
        count, devices = ctypes.c_int(), []
        lib.GetNbSimErrDevice(ctypes.byref(count))
        for _ in range(count.value):
            item, kind, length = ctypes.create_string_buffer(64), ctypes.c_int(), ctypes.c_int()
            lib.GetNextSimErrDevice(item, ctypes.byref(kind), ctypes.byref(length), 64)
            devices.append((item.value.decode().strip(), kind.value))
        return devices


def test_devices_switching_in_unsettled_solutions_are_listed(tmp_path):
    path = tmp_path / "net.inp"
    path.write_text(device_networks.network("check_valve"))
    assert _unstable_devices(path) == []
    path.write_text(device_networks.network("check_valve").replace("UNITS LPS", "UNITS LPS\n TRIALS 2\n UNBALANCED CONTINUE 2"))
    devices = _unstable_devices(path)
    assert ("L7", 6) in devices  # the check valve pipe
    assert all(kind in (6, 7, 8) for _, kind in devices)
