"""Every routine of the module under test (`--pyqul-module`; and of the utility module in the
default module's session) called with hostile arguments in each engine state."""
import os
import warnings

import pytest
from hypothesis import HealthCheck, Phase, given, settings
from hypothesis import strategies as st

import call_cases as cc
from variant_modules import DEFAULT_MODULE

# About this many calls per module and engine state; every example calls every routine once.
CALLS_PER_CASE = int(os.environ.get("PYQUL_FUZZ_CALLS", "400"))


def fuzzed_names(config):
    """The module under test, with the utility module in the default module's session (the
    other modules' sessions would only repeat it)."""
    name = config.getoption("--pyqul-module")
    return (name, "_pyqulutl") if name == DEFAULT_MODULE else (name,)


def pytest_generate_tests(metafunc):
    """The cases: each fuzzed module that imports, in each state its engine has."""
    if "state" not in metafunc.fixturenames:
        return
    cases = [(name, state) for name, module in cc.installed_modules(fuzzed_names(metafunc.config))
             for state in (cc.STATES if hasattr(module, "closevto") else ("closed",))]
    metafunc.parametrize("name,state", cases, ids=[f"{n}-{s}" for n, s in cases])


@pytest.fixture
def fuzzed(request):
    """The fuzzed modules that import, as (name, module)."""
    return cc.installed_modules(fuzzed_names(request.config))


def test_every_fuzzed_module_is_found(fuzzed, request):
    assert [name for name, _ in fuzzed] == list(fuzzed_names(request.config))


def signature_line(sig: cc.Signature) -> str:
    """The docstring's first line, written back from the signature read from it."""
    names = lambda params: ",".join(p.name for p in params)  # noqa: E731
    arguments = names(sig.required)
    if sig.optional:
        arguments += ("," if arguments else "") + f"[{names(sig.optional)}]"
    return (f"{names(sig.results)} = " if sig.results else "") + f"{sig.name}({arguments})"


def test_signatures_are_read_whole_from_every_docstring(fuzzed):
    for _, module in fuzzed:
        for sig, routine in cc.routines(module):
            assert signature_line(sig) == routine.__doc__.splitlines()[0]
            assert all(p.kind in ("int", "float", "string", "array") for p in sig.arguments + sig.results)


def test_hostile_calls(name, state, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # files the engine writes stay in the test's folder
    (_, module), = cc.installed_modules((name,))
    probe = cc.probe_of(name)
    if probe is None and cc.MODULES[name] is not None:
        pytest.skip("hostile calls are made to our stand-in engine only")
    table = cc.routines(module)

    # No shrinking: the failing call is named in full, and shrinking a sweep takes minutes.
    @settings(max_examples=max(1, CALLS_PER_CASE // len(table)), deadline=None, database=None,
              phases=[Phase.generate], suppress_health_check=list(HealthCheck))
    @given(st.data())
    def sweep(data):
        order = data.draw(st.permutations(range(len(table))), label="order")
        for index in order:
            sig, routine = table[index]
            positional, keywords = data.draw(cc.calls(sig), label=sig.name)
            cc.set_state(module, state, tmp_path)
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # NumPy's casting warnings are expected here
                cc.check_call(module, sig, routine, positional, keywords, probe,
                              cc.describe(name, state, sig, positional, keywords))

    try:
        sweep()
    finally:
        if hasattr(module, "closevto"):
            module.closevto()
        if probe is not None:
            probe.use()
