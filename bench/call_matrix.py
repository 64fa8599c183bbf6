"""Records what every routine of the binding and utility modules does with a broad matrix of calls.

Each routine is called with good arguments, with one argument at a time replaced by a value of
another kind (by position and by keyword), and with wrong counts and names of arguments. For
every call the script records the exception's type and message, or the result and the engine
calls that the probe saw. Two recordings of different builds compared line by line show any
change of behaviour:

    python bench/call_matrix.py before.json
    python bench/call_matrix.py after.json --compare before.json
"""
import argparse
import json
import os
import re
import sys
import tempfile

import numpy as np

import _pyqulsim2025
import _pyqulutl
from pyqul import probe


class Raising:
    """An object whose every conversion raises."""

    def __index__(self):
        raise KeyError("index")

    def __float__(self):
        raise KeyError("float")

    def __int__(self):
        raise KeyError("int")

    def __str__(self):
        raise KeyError("str")

    def __bool__(self):
        raise KeyError("bool")


class Indexable:
    def __index__(self):
        return 3


class Name(str):
    """A keyword name of a str subclass."""


class FloatLike:
    def __float__(self):
        return 2.5


# Values of every kind an argument may meet, under stable labels.
VALUES = {
    "None": None, "2**31": 2**31, "-2**31-1": -2**31 - 1, "-1": -1, "0": 0, "3": 3, "3.9": 3.9, "nan": float("nan"),
    "inf": float("inf"), "'12'": "12", "'x'": "x", "'cafe\\u0301'": "caf\u00e9", "'ab\\0cd'": "ab\0cd",
    "b''": b"", "b'x'*300": b"x" * 300, "b'J1'": b"J1", "[]": [], "[7]": [7], "[[8, 9]]": [[8, 9]], "()": (),
    "2+1j": 2 + 1j, "True": True, "{}": {}, "Raising()": Raising(), "Indexable()": Indexable(),
    "FloatLike()": FloatLike(), "f8[3]": np.array([1.0, 2.0, 3.0]), "f4[2]": np.array([1.5, 2.5], np.float32),
    "i4[2]": np.array([1, 2], np.int32), "i8[2]": np.array([1, 2], np.int64), "f8[2,2]": np.zeros((2, 2)),
    "f4[2,2]F": np.zeros((2, 2), np.float32, order="F"), "f8[1,2,1]": np.zeros((1, 2, 1)),
    "f8[3,1,2]": np.zeros((3, 1, 2)), "f8[::2]": np.arange(6.0)[::2], "f8()": np.array(5.0),
    "S2[1]": np.array([b"ab"]), "i8(2**40)": np.int64(2**40), "f8(2.5)": np.float64(2.5),
    ">f4[2]": np.array([1, 2], ">f4"), "f8[0]": np.zeros(0), "[1.0, 2.0]": [1.0, 2.0], "[1, 2, 3]": [1, 2, 3],
    "[[1, 2], [3]]": [[1, 2], [3]], "['a', 'b']": ["a", "b"], "bytearray": bytearray(b"ab"),
}


def routines(module):
    return [(name, obj) for name, obj in vars(module).items() if type(obj).__name__ == "routine"]


def arguments(routine):
    """[(name, kind word, optional)] of a routine, read from its docstring."""
    found, section = [], None
    for line in routine.__doc__.split("\n"):
        if line in ("Parameters", "Other Parameters", "Returns"):
            section = line
        elif " : input " in line and section in ("Parameters", "Other Parameters"):
            name, kind = line.split(" : input ")
            found.append((name, kind, section == "Other Parameters"))
    return found


def good_value(kind):
    if kind.startswith("int"):
        return 2
    if kind.startswith("float"):
        return 1.5
    if kind.startswith("string"):
        return b"J1"
    return [1.0, 2.0]


def outcome(call):
    probe.reset()
    try:
        result = call()
    except BaseException as exc:  # every exception is part of the behaviour recorded
        text = f"{type(exc).__module__}.{type(exc).__qualname__}: {exc}"
    else:
        text = "result " + (f"array({result.tolist()!r}, {result.dtype})" if isinstance(result, np.ndarray)
                            else repr(result))
    # Addresses in the str() of objects given as texts differ from run to run.
    return re.sub(r"0x[0-9a-f]+", "0x?", f"{text} | engine: {probe.calls()!r}")


def matrix(module):
    """Yields (label, outcome) for every call of the matrix, in a fixed order."""
    for name, routine in routines(module):
        args = arguments(routine)
        good = [good_value(kind) for _, kind, _ in args]
        names = [a[0] for a in args]
        required = [a for a in args if not a[2]]
        calls = {
            "good positional": lambda: routine(*good),
            "required only": lambda: routine(*good[:len(required)]),
            "good keywords": lambda: routine(**dict(zip(names, good))),
            "no arguments": lambda: routine(),
            "one too many": lambda: routine(*good, 1),
            "one too few": lambda: routine(*good[:max(len(required) - 1, 0)]),
            "unknown keyword": lambda: routine(*good, zz=1),
            "unknown keyword only": lambda: routine(zz=1),
            "keyword past the end": lambda: routine(*good[:len(required)], zz=1),
        }
        if names:
            calls["duplicate first"] = lambda: routine(*good, **{names[0]: good[0]})
            calls["first twice, last missing"] = lambda: routine(*good[:-1], **{names[0]: good[0]})
            calls["keywords reversed"] = lambda: routine(**dict(reversed(list(zip(names, good)))))
            calls["keyword first, rest positional"] = lambda: routine(*good[1:], **{names[0]: good[0]})
            # Keyword names that are not the interned strings of the declaration.
            calls["keywords built at run time"] = lambda: routine(**{"".join(list(n)): v for n, v in zip(names, good)})
            calls["keywords as str subclass"] = lambda: routine(**{Name(n): v for n, v in zip(names, good)})
            calls["keywords and an unknown one"] = lambda: routine(**dict(zip(names, good)), zz=1)
            calls["non-ASCII keyword"] = lambda: routine(*good[:len(required)], **{"caf\u00e9": 1})
            calls["last by keyword"] = lambda: routine(*good[:-1], **{names[-1]: good[-1]})
        for optional in range(len(required), len(args)):
            calls[f"optional {optional} None"] = lambda i=optional: routine(*good[:i], None, *good[i + 1:])
            calls[f"optional {optional} keyword None"] = lambda i=optional: routine(*good[:len(required)],
                                                                                    **{names[i]: None})
        # Every argument bad at once: the first one converted names the conversion order.
        for vlabel in ("None", "'x'", "[]", "Raising()", "f8[2,2]"):
            every = [VALUES[vlabel]] * len(names)
            calls[f"all {vlabel} by position"] = lambda every=every: routine(*every)
            calls[f"all {vlabel} by keyword"] = lambda every=every: routine(**dict(zip(names, every)))
        for label, call in calls.items():
            yield f"{module.__name__}.{name} {label}", outcome(call)
        for i, arg in enumerate(names):
            for vlabel, value in VALUES.items():
                bad = list(good)
                bad[i] = value
                yield f"{module.__name__}.{name} {arg}={vlabel} by position", outcome(lambda: routine(*bad))
                yield f"{module.__name__}.{name} {arg}={vlabel} by keyword", outcome(
                    lambda: routine(**dict(zip(names, bad))))


def record():
    folder = tempfile.mkdtemp(prefix="pyqul_matrix_")
    os.chdir(folder)
    _pyqulsim2025.pyqulsim.vers_quldll = 20200101
    out = {}
    for module in (_pyqulsim2025, _pyqulutl):
        for label, text in matrix(module):
            out[label] = text.replace(folder, "<folder>")
    # The module-data object and docstrings belong to the recorded behaviour too.
    for vlabel, value in VALUES.items():
        def assign(value=value):
            _pyqulsim2025.pyqulsim.vers_quldll = value
            return int(_pyqulsim2025.pyqulsim.vers_quldll)
        out[f"vers_quldll = {vlabel}"] = outcome(assign)
    for module in (_pyqulsim2025, _pyqulutl):
        out[f"{module.__name__}.__doc__"] = module.__doc__
        for name, routine in routines(module):
            out[f"{module.__name__}.{name}.__doc__"] = routine.__doc__
    probe.stop()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", help="JSON file to write the recording to")
    parser.add_argument("--compare", help="an earlier recording to compare with")
    options = parser.parse_args()
    output = os.path.abspath(options.output)
    out = record()
    with open(output, "w") as f:
        json.dump(out, f, indent=0, sort_keys=False)
    print(f"{len(out)} calls recorded in {output}")
    if options.compare:
        with open(options.compare) as f:
            before = json.load(f)
        differ = [key for key in before.keys() | out.keys() if before.get(key) != out.get(key)]
        for key in sorted(differ):
            print(f"{key}\n  before: {before.get(key)}\n  after:  {out.get(key)}")
        print(f"{len(differ)} differences")
        sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
