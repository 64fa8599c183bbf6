"""Every routine of every installed module called with hostile arguments in each engine state."""
import os
import warnings

import pytest
from hypothesis import HealthCheck, Phase, given, settings
from hypothesis import strategies as st

import call_cases as cc

MODULES = cc.installed_modules()
CASES = [(name, module, state) for name, module in MODULES
         for state in (cc.STATES if hasattr(module, "closevto") else ("closed",))]
# About this many calls in all, spread over the cases; every example calls every routine once.
TOTAL_CALLS = int(os.environ.get("PYQUL_FUZZ_CALLS", "4000"))


def examples(module) -> int:
    per_case = TOTAL_CALLS // max(len(CASES), 1)
    return max(1, per_case // len(cc.routines(module)))


def test_every_module_is_found():
    assert "_pyqulsim2025" in dict(MODULES) and "_pyqulutl" in dict(MODULES)


def signature_line(sig: cc.Signature) -> str:
    """The docstring's first line, written back from the signature read from it."""
    names = lambda params: ",".join(p.name for p in params)  # noqa: E731
    arguments = names(sig.required)
    if sig.optional:
        arguments += ("," if arguments else "") + f"[{names(sig.optional)}]"
    return (f"{names(sig.results)} = " if sig.results else "") + f"{sig.name}({arguments})"


def test_signatures_are_read_whole_from_every_docstring():
    for _, module in MODULES:
        for sig, routine in cc.routines(module):
            assert signature_line(sig) == routine.__doc__.splitlines()[0]
            assert all(p.kind in ("int", "float", "string", "array") for p in sig.arguments + sig.results)


@pytest.mark.parametrize("name,module,state", CASES, ids=[f"{n}-{s}" for n, _, s in CASES])
def test_hostile_calls(name, module, state, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # files the engine writes stay in the test's folder
    probe = cc.probe_of(name)
    if probe is None and cc.MODULES[name] is not None:
        pytest.skip("hostile calls are made to our stand-in engine only")
    table = cc.routines(module)

    # No shrinking: the failing call is named in full, and shrinking a sweep takes minutes.
    @settings(max_examples=examples(module), deadline=None, database=None, phases=[Phase.generate],
              suppress_health_check=list(HealthCheck))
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
