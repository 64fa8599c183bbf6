"""Input arrays used in place stay valid until the engine has read them.

The conversion of an argument may run the caller's code (`__index__`, `__float__`, `__str__`),
which may resize an array that an earlier argument passed in place. Such a call must fail
before anything reads the array; a call whose arrays were not touched after their check must
behave exactly as the same call with plain values.
"""
import numpy as np
import pytest

import _pyqulsim2025 as sim
import _pyqulutl as utl

DTYPES = {"f": np.float32, "d": np.float64, "i": np.int32}


def signature(routine):
    """[(name, kind word)] of a routine's arguments, read from its docstring."""
    found, section = [], None
    for line in routine.__doc__.split("\n"):
        if line in ("Parameters", "Other Parameters", "Returns"):
            section = line
        elif " : input " in line and section != "Returns":
            name, kind = line.split(" : input ")
            found.append((name, kind))
    return found


def routines_with_arrays():
    for module in (sim, utl):
        for name, routine in vars(module).items():
            if type(routine).__name__ == "routine" and name != "pyqulsim":
                args = signature(routine)
                if any(kind.startswith("rank-") for _, kind in args):
                    yield f"{module.__name__}.{name}", routine, args


ROUTINES = list(routines_with_arrays())


def plain_value(kind):
    if kind.startswith("rank-"):
        return np.array([1.0, 3.0], DTYPES[kind.split("'")[1]])
    return {"int": 2, "float": 0.5}.get(kind.split(",")[0], b"J1")


def converted_value(kind):
    """The plain value that a `Resizing` object converts to as an argument of this kind."""
    if kind.startswith("rank-"):
        return [2, 2] if "'i'" in kind else [0.5, 0.5]
    return {"int": 2, "float": 0.5}.get(kind.split(",")[0], "J1")


class Resizing:
    """Converts to 2, 0.5 or "J1" like the plain values, and resizes `target` on every conversion."""

    def __init__(self, target, size):
        self.target, self.size = target, size

    def resize(self):
        self.target.resize(self.size, refcheck=False)

    def __index__(self):
        self.resize()
        return 2

    __int__ = __index__

    def __float__(self):
        self.resize()
        return 0.5

    def __str__(self):
        self.resize()
        return "J1"


def outcome(call, probe):
    probe.reset()
    try:
        result = call()
    except Exception as exc:
        return type(exc), str(exc), probe.calls()
    return "result", repr(result), probe.calls()


def test_every_function_with_input_arrays_is_covered():
    names = {label for label, _, _ in ROUTINES}
    assert {"_pyqulutl.dist_to_poly", "_pyqulutl.split_poly_at", "_pyqulsim2025.setdensity",
            "_pyqulsim2025.addshlentry"} <= names


def resized_by_later_conversions(routine, args, size, probe):
    """Calls `routine` once per input array and other argument, the other one resizing the array
    when converted; returns the labels of the calls that failed because the array changed."""
    failed = []
    for a, (array_name, array_kind) in enumerate(args):
        if not array_kind.startswith("rank-"):
            continue
        ordinal = {1: "1st", 2: "2nd", 3: "3rd"}.get(a + 1, f"{a + 1}th")
        for b in range(len(args)):
            if b == a:
                continue
            values = [plain_value(kind) for _, kind in args]
            resizing = Resizing(values[a], size)
            # An array argument converts the items of a list, each one running the caller's code.
            values[b] = [resizing, resizing] if args[b][1].startswith("rank-") else resizing
            got = outcome(lambda: routine(*values), probe)
            if got[0] is RuntimeError:
                assert got[1].endswith(f"from the {ordinal} argument `{array_name}` -- the array changed while the "
                                       "arguments after it were converted"), got
                assert got[2] == []  # no engine call
                failed.append(f"{args[b][0]} resized {array_name}")
                continue
            if got[0] != "result":  # another argument's own failure: still no engine call
                assert got[2] == []
                continue
            # The array was converted after the resize: the call sees it as it now is.
            plain = [plain_value(kind) for _, kind in args]
            plain[a] = values[a].copy()
            plain[b] = converted_value(args[b][1])
            assert got == outcome(lambda: routine(*plain), probe), (args[a], args[b])
    return failed


@pytest.mark.parametrize("label, routine, args", ROUTINES, ids=[label for label, _, _ in ROUTINES])
@pytest.mark.parametrize("size", [1, 4096], ids=["shrunk", "grown"])
def test_an_array_resized_by_a_later_conversion_never_reaches_the_engine(probe, code, label, routine, args, size):
    code(20150610)  # every version gate open: the engine calls are made
    resized_by_later_conversions(routine, args, size, probe)


@pytest.mark.parametrize("routine, failing", [
    (utl.dist_to_poly, {"nb resized xpoly", "ypoly resized xpoly"}),
    (utl.split_poly_at, {"split resized xpoly", "nb resized xpoly", "ypoly resized xpoly"}),
    (sim.setdensity, {"nbval resized tval", "dval resized tval"}),
])
def test_the_dimension_argument_resizing_its_array_fails(probe, code, routine, failing):
    code(20150610)
    assert set(resized_by_later_conversions(routine, signature(routine), 1, probe)) == failing
