"""Hostile calls of the modules' routines: argument strategies, engine states and the checks of one call.

Shared by the short fuzz test (tests/fuzz/test_calls.py) and the long run (tools/fuzz_calls.py).
"""
from __future__ import annotations

import functools
import importlib
import math
import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np
from hypothesis import strategies as st

# Every module this project may build, with the engine library it links (None: no engine).
MODULES = {
    "_pyqulsim2025": "VtoWin32", "_pyqul_th2025": "VintraWin32", "_pyqulsim": "Quillon_SIM",
    "_pyqulsim2023": "VtoWin32", "_pyqulsim2022": "VtoWin32", "_pyqulsim_alt": "Quillon_SIM",
    "_pyqulsim2021": "VtoWin32", "_pyqulsim2020": "VtoWin32", "_pyqulutl": None,
}
STATES = ("closed", "open", "loaded")
EXAMPLE_NETWORK = Path(__file__).resolve().parents[2] / "examples" / "looped.inp"

# A hidden array holds at most this many elements: larger 32-bit counts are valid requests for
# gigabytes, which a fuzz run must not make; negative and out-of-range counts are still drawn.
LARGEST_HIDDEN_ARRAY = 100_000


class Hostile(Exception):
    """Raised by the conversion methods of the hostile objects."""


def installed_modules(names=tuple(MODULES)):
    """The modules of `names` (all of MODULES by default) that import, as (name, module)."""
    found = []
    for name in names:
        try:
            found.append((name, importlib.import_module(name)))
        except ImportError:
            continue
    return found


# ---------------------------------------------------------------------------------------------
# Signatures, from the routine docstrings

@dataclass(frozen=True)
class Param:
    """One argument or result of a signature line, with its docstring kind."""
    name: str
    kind: str            # "int", "float", "string", "array"
    length: int = -1     # declared text length (-1: any)
    dtype: str = ""      # array element type character
    bounds: tuple = ()   # array bounds: names of arguments or fixed numbers


@dataclass(frozen=True)
class Signature:
    name: str
    required: tuple
    optional: tuple
    results: tuple

    @property
    def arguments(self):
        return self.required + self.optional


_KIND = re.compile(r"^(\w+) : (?:input )?(?:"
                   r"(?P<int>int)|(?P<float>float)|string\(len=(?P<len>-?\d+)\)|"
                   r"rank-(?P<rank>\d) array\('(?P<dtype>\w)'\) with bounds \((?P<bounds>[^)]*)\))")


def signature(routine) -> Signature:
    """The routine's arguments and results as its docstring states them."""
    lines = routine.__doc__.splitlines()
    head = re.fullmatch(r"(?:([\w,]+) = )?(\w+)\(([^)]*)\)", lines[0])
    results, name, arguments = head.groups()
    params = {}
    for line in lines[1:]:
        match = _KIND.match(line)
        if not match:
            continue
        if match["int"] or match["float"]:
            param = Param(match[1], "int" if match["int"] else "float")
        elif match["len"]:
            param = Param(match[1], "string", length=int(match["len"]))
        else:
            bounds = tuple(int(b) if b.isdigit() else b for b in match["bounds"].split(","))
            param = Param(match[1], "array", dtype=match["dtype"], bounds=bounds)
        params.setdefault(param.name, param)
    required, _, optional = arguments.partition("[")
    names = lambda text: tuple(params[n] for n in text.strip("[],").split(",") if n)  # noqa: E731
    return Signature(name, names(required), names(optional), names(results or ""))


def routines(module):
    """The routine objects of `module`, in module order, with their signatures."""
    return [(signature(obj), obj) for key, obj in vars(module).items()
            if not key.startswith("__") and getattr(obj, "_cpointer", None) is not None]


# ---------------------------------------------------------------------------------------------
# Hostile objects

class RaisingNumber:
    """A number whose every conversion raises."""
    def __index__(self): raise Hostile("index")
    def __int__(self): raise Hostile("int")
    def __float__(self): raise Hostile("float")
    def __complex__(self): raise Hostile("complex")
    def __bool__(self): raise Hostile("bool")
    def __str__(self): raise Hostile("str")
    def __repr__(self): return "RaisingNumber()"


class WrongNumber:
    """Conversions that return objects of the wrong type."""
    def __index__(self): return 1.5
    def __int__(self): return "7"
    def __float__(self): return 3
    def __str__(self): return b"bytes"
    def __repr__(self): return "WrongNumber()"


class RaisingSequence:
    """A sequence whose length and items raise."""
    def __len__(self): raise Hostile("len")
    def __getitem__(self, index): raise Hostile("getitem")
    def __repr__(self): return "RaisingSequence()"


class HugeSequence:
    """A sequence that claims more items than memory holds and raises past its first."""
    def __len__(self): return 2**62
    def __getitem__(self, index):
        if index == 0:
            return 1.0
        raise Hostile("getitem")
    def __repr__(self): return "HugeSequence()"


class RaisingArray:
    """An object whose array conversion raises."""
    def __array__(self, dtype=None, copy=None): raise Hostile("array")
    def __len__(self): return 3
    def __getitem__(self, index): raise Hostile("getitem")
    def __repr__(self): return "RaisingArray()"


def _self_containing():
    items = [1.0]
    items.append(items)
    return items


HOSTILE_OBJECTS = (RaisingNumber, WrongNumber, RaisingSequence, HugeSequence, RaisingArray,
                   _self_containing, object, dict, set, lambda: Ellipsis, lambda: int,
                   lambda: range(3), lambda: iter([1, 2]), lambda: slice(1, 2))

# ---------------------------------------------------------------------------------------------
# Argument strategies

_EDGE_INTS = [0, 1, -1, 2, 3, 7, 10, 2**15 - 1, -2**15, 2**31 - 1, -2**31, 2**31, -2**31 - 1,
              2**32, 2**63 - 1, 2**63, -2**63 - 1, 2**64, 10**30, -10**40, 2**1000]
_EDGE_FLOATS = [0.0, -0.0, 1.0, -1.5, math.nan, -math.nan, math.inf, -math.inf, 5e-324, 1e-45,
                3.4028235e38, 3.5e38, 1.7976931348623157e308, 2.0**31, 2.0**63]
_DTYPES = ["?", "i1", "u1", "<i2", ">i2", "<i4", ">i4", "<i8", "u8", "<f2", "<f4", ">f4", "<f8",
           ">f8", "c8", "c16", "O", "U3", "S4", "M8[s]", "V4"]


def _no_separator(value) -> bool:
    """Texts that name no file outside the working folder (the fuzz runs as any user)."""
    data = value.encode("utf-8", "replace") if isinstance(value, str) else bytes(value)
    return b"/" not in data and b"\\" not in data


ints = st.one_of(st.sampled_from(_EDGE_INTS), st.integers(-5, 50), st.integers(), st.booleans())
floats = st.one_of(st.sampled_from(_EDGE_FLOATS), st.floats(), st.floats(width=32))
texts = st.one_of(
    st.text(max_size=40),
    st.text(alphabet=st.sampled_from("\x00 abcAB_-.\"'$;=é\u20ac\U0001f600\t\n\r"), max_size=40),
    st.sampled_from(["", " ", "12", " 7 ", "1e3", "-3", "0x10", "nan", "inf", "J1", "P1", "T1", "R1",
                     "PU1", "V1", "DIAMETER", "LENGTH", "FLOW", "PRESSURE", "ab\x00cd", "\u00e9t\u00e9"]),
).filter(_no_separator)
binaries = st.binary(max_size=40).filter(_no_separator)


@st.composite
def arrays(draw, dtype=None, rank=None):
    """A NumPy array of any element type, rank, order and stride (or of those given)."""
    dtype = np.dtype(dtype or draw(st.sampled_from(_DTYPES)))
    rank = draw(st.integers(0, 3)) if rank is None else rank
    shape = tuple(draw(st.lists(st.integers(0, 4), min_size=rank, max_size=rank)))
    step = draw(st.sampled_from([1, 1, 2, -1]))
    full = tuple(n * abs(step) for n in shape)
    size = int(np.prod(full, dtype=np.int64))
    if dtype.kind == "O":
        base = np.array([draw(scalars) for _ in range(size)] + [None], dtype=object)[:-1].reshape(full)
    else:
        raw = np.random.default_rng(draw(st.integers(0, 2**32 - 1))).bytes(size * dtype.itemsize)
        base = np.frombuffer(raw, dtype=dtype).reshape(full).copy()
    order = draw(st.sampled_from(["C", "F"]))
    array = np.asarray(base, order=order)
    if rank and step != 1:
        array = array[(slice(None, None, step),) * rank]
    if rank >= 2 and draw(st.booleans()):
        array = array.T
    if draw(st.integers(0, 5)) == 0:
        array.flags.writeable = False
    return array


def _fitting_arrays(param: Param):
    """Arrays of the declared element type, the common success path."""
    dtype = {"f": "<f4", "d": "<f8", "i": "<i4"}[param.dtype]
    return st.lists(st.floats(-1e3, 1e3) if param.dtype != "i" else st.integers(-5, 50),
                    min_size=0, max_size=6).map(lambda values: np.array(values, dtype=dtype))


scalars = st.one_of(ints, floats, texts, binaries, st.none(),
                    st.complex_numbers(allow_nan=True, allow_infinity=True),
                    st.sampled_from([np.float32("nan"), np.int64(2**40), np.float64(2.5), np.int8(-3),
                                     np.uint64(2**64 - 1), np.bool_(True), np.str_("7")]))
hostile = st.sampled_from(HOSTILE_OBJECTS).map(lambda make: make())
anything = st.deferred(lambda: st.one_of(
    scalars, hostile, arrays(), binaries.map(bytearray),
    st.lists(anything, max_size=4), st.lists(anything, max_size=4).map(tuple)))


@functools.lru_cache(maxsize=None)
def argument(param: Param, limit: int | None):
    """Values for one argument: mostly of its kind, sometimes anything at all."""
    if param.kind == "int":
        fitting = ints.filter(lambda v: not _large_count(v, limit)) if limit else ints
    elif param.kind == "float":
        fitting = floats
    elif param.kind == "string":
        fitting = st.one_of(texts, binaries)
    else:
        fitting = st.one_of(_fitting_arrays(param), arrays())
    if limit:  # an argument that sizes a hidden array never asks for gigabytes
        return st.one_of(fitting, fitting, anything.filter(lambda v: not _large_count(v, limit)))
    return st.one_of(fitting, fitting, anything)


def _large_count(value, limit: int, depth=0) -> bool:
    """Whether `value` could convert to a count above `limit` (and within 32 bits),
    following first items of sequences as the integer conversion does."""
    if isinstance(value, (complex, np.complexfloating)):
        value = value.real
    for convert in (int, lambda v: int(float(v))):
        try:
            return limit < convert(value) < 2**31
        except Exception:
            continue
    try:
        return depth < 64 and isinstance(value, (list, tuple, np.ndarray)) and _large_count(value[0], limit, depth + 1)
    except Exception:
        return False


def hidden_bounds(sig: Signature) -> dict:
    """The arguments that size a hidden array, each with the largest value drawn for it: a
    rank-2 array keeps both of its bounds within the square root of LARGEST_HIDDEN_ARRAY."""
    limits = {}
    for result in sig.results:
        for bound in result.bounds:
            if isinstance(bound, str):
                limit = int(LARGEST_HIDDEN_ARRAY ** (1 / len(result.bounds)))
                limits[bound] = min(limit, limits.get(bound, limit))
    return limits


@functools.lru_cache(maxsize=None)
def calls(sig: Signature):
    """(positional arguments, keyword arguments) for one call: right or wrong counts and names."""
    limits = hidden_bounds(sig)
    values = st.tuples(*(argument(p, limits.get(p.name)) for p in sig.arguments))
    count = st.one_of(st.integers(len(sig.required), len(sig.arguments)), st.integers(0, len(sig.arguments) + 2))
    return st.tuples(values, count, st.lists(anything, max_size=2), st.integers(0, len(sig.arguments)),
                     st.integers(0, 14), st.sampled_from(["bogus", "self", "", "SID", "nbval_", "\u00e9"]), anything
                     ).map(lambda drawn: _arrange(sig, *drawn))


def _arrange(sig: Signature, values, given, extra, split, mistake, wrong_name, wrong_value):
    """The drawn values as a call: `given` of them, the first `split` by position, the rest by
    keyword, with a keyword of no argument or an argument given twice now and then."""
    values = (list(values) + list(extra))[:given]
    split = min(split, len(values))
    positional = values[:split]
    keywords = {p.name: v for p, v in zip(sig.arguments[split:], values[split:])}
    if mistake == 0:
        keywords[wrong_name] = wrong_value
    elif mistake == 1 and positional:
        keywords[sig.arguments[0].name] = wrong_value  # given twice
    return positional, keywords


# ---------------------------------------------------------------------------------------------
# Engine states and the probe

def set_state(module, state: str, folder: Path) -> None:
    """Puts the module's engine into `state`: closed, open in `folder`, or open with the example loaded."""
    if not hasattr(module, "closevto"):
        return
    module.closevto()
    if state == "closed":
        return
    assert module.inivtofld(str(folder)) > 0
    if state == "loaded":
        assert module.cmd(f'LOAD "{EXAMPLE_NETWORK}"') == 0


def probe_of(module_name: str):
    """The probe of the module's engine library, or None (no engine, or not our stand-in)."""
    if MODULES[module_name] is None:
        return None
    try:
        from pyqul import probe
        probe.use(module_name)
        probe.library()
    except (ImportError, OSError):
        return None
    return probe


# ---------------------------------------------------------------------------------------------
# Checks of one call

def documented_errors(module) -> tuple:
    """The exception types a conversion may raise: the frame's, NumPy's and those of the objects."""
    own = [v for k, v in vars(module).items() if k.startswith("__") and k.endswith("_error")]
    return (TypeError, ValueError, OverflowError, IndexError, MemoryError, Hostile, *own)


def fingerprint(value, seen=None):
    """A snapshot of everything a call could change in `value`."""
    seen = set() if seen is None else seen
    if id(value) in seen:
        return ("seen", id(value))
    seen.add(id(value))
    if isinstance(value, np.ndarray):
        data = value.tobytes(order="A") if value.dtype.kind != "O" else [fingerprint(v, seen) for v in value.ravel()]
        return ("array", value.dtype.str, value.shape, value.strides, value.flags.writeable, data)
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, tuple(fingerprint(v, seen) for v in value))
    if isinstance(value, bytearray):
        return ("bytearray", bytes(value))
    if isinstance(value, float) and math.isnan(value):
        return ("nan", math.copysign(1.0, value))
    if isinstance(value, (int, float, complex, str, bytes, type(None), np.generic)):
        return ("value", type(value), repr(value))
    return ("object", id(value))


def check_result(sig: Signature, result, positional, keywords) -> None:
    """The result has the form and types that the signature line states."""
    given = dict(zip((p.name for p in sig.arguments), positional), **keywords)
    if not sig.results:
        assert result is None, f"{sig.name} returned {result!r} where it has no result"
        return
    values = (result,) if len(sig.results) == 1 else result
    if len(sig.results) > 1:
        assert type(result) is tuple and len(result) == len(sig.results), f"{sig.name} returned {result!r}"
    for param, value in zip(sig.results, values):
        where = f"{sig.name} result {param.name} = {value!r}"
        if param.kind == "int":
            assert type(value) is int, where
        elif param.kind == "float":
            assert type(value) is float, where
        elif param.kind == "string":
            assert type(value) is bytes and b"\x00" not in value and not value.endswith(b" "), where
            assert param.length < 0 or len(value) <= param.length, where
        else:
            assert type(value) is np.ndarray and value.dtype == np.dtype(param.dtype), where
            assert value.ndim == len(param.bounds) and value.flags.f_contiguous, where
            for size, bound in zip(value.shape, param.bounds):
                expected = bound if isinstance(bound, int) else given.get(bound)
                if type(expected) is int:
                    assert size == expected, f"{where}: bound {bound} = {expected}"


def check_call(module, sig: Signature, routine, positional, keywords, probe=None, label=""):
    """Calls `routine` and checks what the frame promises; returns the result or the exception.
    A broken promise raises AssertionError that names the call (`label`)."""
    before = fingerprint((positional, keywords))
    if probe is not None:
        probe.reset()
    try:
        try:
            result = routine(*positional, **keywords)
        except documented_errors(module) as error:
            assert str(error) or isinstance(error, MemoryError), f"{error!r} has no message"
            if probe is not None:
                made = probe.calls()
                assert not made, f"raised {error!r} after engine calls {made}"
            outcome = error
        else:
            check_result(sig, result, positional, keywords)
            outcome = result
        assert fingerprint((positional, keywords)) == before, "the call changed its arguments"
    except BaseException as problem:
        raise AssertionError(f"{label or sig.name}: {problem!r}") from problem
    finally:
        if probe is not None:
            probe.stop()
    return outcome


def describe(module_name: str, state: str, sig: Signature, positional, keywords) -> str:
    """The call as one line of Python, for reports."""
    words = [repr(v) for v in positional] + [f"{k}={v!r}" for k, v in keywords.items()]
    return f"[{state}] {module_name}.{sig.name}({', '.join(words)})"
