"""Test probe of the stand-in engine library: records the engine calls and scripts their answers.

The probe lives inside the engine library that the binding modules load; this module reaches
it through ctypes, loading the very same library file, so that it sees the modules' calls.
"""

from __future__ import annotations

import ctypes
import numbers
import os
import struct
import sys

__all__ = [
    "ProbeError", "answer", "calls", "engine_state", "library", "library_path", "reset",
    "reset_open_code", "results", "set_open_code", "set_results", "simulate", "status_message", "stop", "use",
]

# Quantities of the result store, in its order (standin/solver/results.hpp).
NODE_QUANTITIES = ("head", "pressure", "demand", "demand_deficit", "level", "volume", "quality")
LINK_QUANTITIES = ("flow", "velocity", "headloss", "status", "setting", "energy", "quality")

DEFAULT_MODULE = "_pyqulsim2025"

_module = DEFAULT_MODULE
_libraries: dict = {}  # path -> loaded library, so that switching back finds the same object


class ProbeError(AssertionError):
    """An answer did not fit the engine call that used it."""


def library_path(module: str | None = None) -> str:
    """Path of the engine library that binding module `module` (default: the one in use) loads.

    Each binding module has its own build of the stand-in engine, in pyqul/engine/<module>
    (on Windows the DLL is beside the binding modules, under the default module's engine
    name). A name holding a path separator is taken as the path itself.
    """
    module = module or _module
    if os.sep in module or (os.altsep and os.altsep in module):
        return module
    package = os.path.dirname(os.path.abspath(__file__))
    if sys.platform == "win32":
        return os.path.join(os.path.dirname(package), "VtoWin32.dll")
    folder = os.path.join(package, "engine", module)
    suffix = ".dylib" if sys.platform == "darwin" else ".so"
    found = sorted(name for name in os.listdir(folder) if name.endswith(suffix)) if os.path.isdir(folder) else []
    return os.path.join(folder, found[0] if len(found) == 1 else "lib?" + suffix)


def use(module: str = DEFAULT_MODULE) -> str:
    """Selects the engine build the probe talks to: that of binding module `module` (for example
    "_pyqulsim2023"), or the library at a path; returns its path.

    Only one build of an engine library name can serve binding modules in a process: the probe
    of another build of that name sees none of their calls.
    """
    global _module
    _module = module
    return library_path()


def library() -> ctypes.CDLL:
    """The engine library in use, loaded once; OSError when it is absent or has no probe."""
    path = library_path()
    if path not in _libraries:
        if not os.path.isfile(path):
            raise FileNotFoundError(f"engine library not found: {path}")
        lib = ctypes.CDLL(path)
        try:
            _declare(lib)
        except AttributeError as exc:
            raise OSError(f"{path} has no probe (not our stand-in engine): {exc}") from None
        _libraries[path] = lib
    return _libraries[path]


def _declare(lib: ctypes.CDLL) -> None:
    buffer = [ctypes.c_void_p, ctypes.c_longlong]
    signatures = {
        "pyqul_probe_reset": (ctypes.c_int, []),
        "pyqul_probe_stop": (ctypes.c_int, []),
        "pyqul_probe_set_open_code": (ctypes.c_int, [ctypes.c_int]),
        "pyqul_probe_reset_open_code": (ctypes.c_int, []),
        "pyqul_probe_answer": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_longlong]),
        "pyqul_probe_log": (ctypes.c_longlong, buffer),
        "pyqul_probe_problems": (ctypes.c_longlong, buffer),
        "pyqul_probe_engine_state": (ctypes.c_longlong, buffer),
        "pyqul_probe_status_message": (ctypes.c_char_p, [ctypes.c_int]),
        "pyqul_probe_set_results": (ctypes.c_int, [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                                   ctypes.c_void_p, ctypes.c_void_p]),
        "pyqul_probe_simulate": (ctypes.c_int, []),
        "pyqul_probe_element_ids": (ctypes.c_longlong, [ctypes.c_int, ctypes.c_void_p, ctypes.c_longlong]),
        "pyqul_probe_result_steps": (ctypes.c_longlong, []),
        "pyqul_probe_result_trials": (ctypes.c_longlong, []),
        "pyqul_probe_result_parcels": (ctypes.c_longlong, []),
        "pyqul_probe_result_times": (ctypes.c_longlong, [ctypes.c_void_p, ctypes.c_longlong]),
        "pyqul_probe_result_values": (ctypes.c_longlong, [ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_longlong]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype, function.argtypes = restype, argtypes


def _control(name: str, *args) -> None:
    if getattr(library(), name)(*args) != 0:
        raise MemoryError(f"{name} ran out of memory")


def reset() -> None:
    """Clears the log, the answers, the problems and the open code, then starts recording."""
    _control("pyqul_probe_reset")


def stop() -> None:
    """Stops recording; answers already queued and the open code still apply."""
    _control("pyqul_probe_stop")


def set_open_code(code: int) -> None:
    """Makes VBOpenVortelo and VBOpenVorteloFld return `code` until reset_open_code() or reset()."""
    _control("pyqul_probe_set_open_code", _int32(code))


def reset_open_code() -> None:
    """Lets the open calls return the engine's own build date code again."""
    _control("pyqul_probe_reset_open_code")


def answer(name: str, ret=None, **outputs) -> None:
    """Queues the answer to the next call of engine call `name` (first queued, first used).

    That call then runs no engine code: the probe writes each output into the parameter of that
    name (numbers cast to the parameter's C type, bytes into texts and sequences into arrays up
    to their extent, the rest left as it was) and the call returns `ret` (0 when None).
    """
    values = {key: _output(key, value) for key, value in outputs.items()}
    data = _encode((name.encode("ascii"), _number(ret, "ret"), values))
    status = library().pyqul_probe_answer(data, len(data))
    if status != 0:
        error = MemoryError if status == 2 else ValueError
        raise error(f"the probe refused the answer for {name} (status {status})")


def calls() -> list[tuple[str, dict]]:
    """The recorded calls, in call order, as (engine call name, {parameter name: value received}).

    Raises ProbeError when an answer did not fit its call (an output naming no parameter, a
    value of the wrong kind, a real result for an integer call).
    """
    problems = _fetch("pyqul_probe_problems")
    if problems:
        raise ProbeError("\n".join(problem.decode("utf-8", "replace") for problem in problems))
    return [(name.decode("ascii"), args) for name, args in _fetch("pyqul_probe_log")]


def engine_state() -> dict:
    """The stand-in engine's state: open, batch, folder, density, entries and attachments."""
    return _fetch("pyqul_probe_engine_state")


def set_results(times=None, nodes: int = 0, links: int = 0, **series) -> None:
    """Gives the loaded model simulation results, as a solver would store them.

    `times` are the stored steps (seconds); each keyword names a quantity of NODE_QUANTITIES
    (prefixed "node_") or LINK_QUANTITIES (prefixed "link_") and gives its values as an array
    of shape (steps, nodes) or (steps, links); quantities not given are 0. `times=None` leaves
    the model without results.
    """
    import numpy as np

    if times is None:
        _control_status(library().pyqul_probe_set_results(0, 0, -1, None, None, None))
        return
    stamps = np.ascontiguousarray(times, dtype=np.int64)
    steps = len(stamps)
    blocks = {}
    for prefix, quantities, count in (("node_", NODE_QUANTITIES, nodes), ("link_", LINK_QUANTITIES, links)):
        block = np.zeros((len(quantities), steps, count), dtype=np.float32)
        for index, quantity in enumerate(quantities):
            if prefix + quantity in series:
                block[index] = np.asarray(series.pop(prefix + quantity), dtype=np.float32).reshape(steps, count)
        blocks[prefix] = block
    if series:
        raise TypeError(f"unknown result quantities: {sorted(series)}")
    _control_status(library().pyqul_probe_set_results(nodes, links, steps, _address(stamps),
                                                      _address(blocks["node_"]), _address(blocks["link_"])))


def _address(array) -> ctypes.c_void_p:
    return array.ctypes.data_as(ctypes.c_void_p)


def _control_status(status: int) -> None:
    if status == 1:
        raise ValueError("the probe refused the results")
    if status == 2:
        raise MemoryError("the probe ran out of memory")


def status_message(code: int) -> str | None:
    """The stand-in engine's message for status `code`, or None for a code it does not use."""
    message = library().pyqul_probe_status_message(code)
    return None if message is None else message.decode("ascii")


NODE_QUANTITIES = ("head", "pressure", "demand", "demand_deficit", "level", "volume", "quality")
LINK_QUANTITIES = ("flow", "velocity", "headloss", "status", "setting", "energy", "quality")


def simulate() -> int:
    """Runs the hydraulic simulation of the loaded model; returns 0 or the engine status."""
    return library().pyqul_probe_simulate()


def _ids(family: int) -> list[str]:
    lib = library()
    size = lib.pyqul_probe_element_ids(family, None, 0)
    buffer = ctypes.create_string_buffer(max(size, 1))
    lib.pyqul_probe_element_ids(family, buffer, size)
    return buffer.raw[:size].decode("utf-8", "replace").splitlines()


def results() -> dict | None:
    """The stored results, or None before a simulation: {"times": [seconds...], "nodes": {quantity:
    array [step, node]}, "links": {quantity: array [step, link]}, "node_ids", "link_ids", "trials": solver trials summed over the steps, "parcels": the most water parcels the
    water-quality analysis held at once},
    elements in the model's order."""
    import numpy as np

    lib = library()
    steps = lib.pyqul_probe_result_steps()
    if steps < 0:
        return None
    times = np.zeros(max(steps, 1), dtype=np.int64)
    lib.pyqul_probe_result_times(times.ctypes.data, steps)
    out = {"times": times[:steps].tolist(), "nodes": {}, "links": {}, "node_ids": _ids(0), "link_ids": _ids(1),
           "trials": lib.pyqul_probe_result_trials(), "parcels": lib.pyqul_probe_result_parcels()}
    for family, names in ((0, NODE_QUANTITIES), (1, LINK_QUANTITIES)):
        width = len(out["node_ids"] if family == 0 else out["link_ids"])
        for quantity, name in enumerate(names):
            values = np.zeros((steps, width), dtype=np.float32)
            lib.pyqul_probe_result_values(family, quantity, values.ctypes.data, values.size)
            out["nodes" if family == 0 else "links"][name] = values
    return out


# The tagged format shared with the library (standin/probe/serial.hpp): a tag byte, then the
# payload in native byte order.
_I64 = struct.Struct("=q")
_F64 = struct.Struct("=d")
_U32 = struct.Struct("=I")


def _int64(value: int) -> int:
    """`value` reduced to 64-bit two's complement; the library then keeps the low bits it needs."""
    return (int(value) + (1 << 63)) % (1 << 64) - (1 << 63)


def _int32(value) -> int:
    value = int(value)
    if not -(1 << 31) <= value < (1 << 31):
        raise OverflowError(f"{value} is outside the 32-bit range")
    return value


def _number(value, what: str):
    if value is None:
        return None
    if isinstance(value, numbers.Integral):
        return _int64(value)
    if isinstance(value, numbers.Real):
        return float(value)
    raise TypeError(f"answer {what} must be an int or a float, not {type(value).__name__}")


def _output(name: str, value):
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    if isinstance(value, numbers.Real):
        return _number(value, f"output {name}")
    if isinstance(value, str):
        raise TypeError(f"answer output {name}: texts are given as bytes")
    try:
        items = list(value)
    except TypeError:
        kind = type(value).__name__
        raise TypeError(f"answer output {name}: {kind} is not a number, bytes or a sequence") from None
    if all(isinstance(item, numbers.Integral) for item in items):
        return tuple(_int64(item) for item in items)
    if all(isinstance(item, numbers.Real) for item in items):
        return tuple(float(item) for item in items)
    raise TypeError(f"answer output {name}: a sequence must hold only numbers")


def _encode(value) -> bytes:
    if value is None:
        return b"N"
    if isinstance(value, int):
        return b"i" + _I64.pack(value)
    if isinstance(value, float):
        return b"d" + _F64.pack(value)
    if isinstance(value, bytes):
        return b"b" + _U32.pack(len(value)) + value
    if isinstance(value, tuple):
        return b"t" + _U32.pack(len(value)) + b"".join(_encode(item) for item in value)
    parts = [b"m", _U32.pack(len(value))]
    for key, item in value.items():
        encoded = key.encode("ascii")
        parts += [_U32.pack(len(encoded)), encoded, _encode(item)]
    return b"".join(parts)


def _fetch(function: str):
    """Decoded data of a buffer-filling export (size first, then the copy)."""
    fill = getattr(library(), function)
    while True:
        size = fill(None, 0)
        if size < 0:
            raise MemoryError(f"{function} ran out of memory")
        buffer = ctypes.create_string_buffer(max(size, 1))
        if fill(buffer, size) == size:
            return _decode(buffer.raw[:size])


def _decode(data: bytes):
    position = 0

    def take(unpacker: struct.Struct):
        nonlocal position
        (result,) = unpacker.unpack_from(data, position)
        position += unpacker.size
        return result

    def chunk(size: int) -> bytes:
        nonlocal position
        position += size
        return data[position - size:position]

    def value():
        nonlocal position
        tag = data[position:position + 1]
        position += 1
        if tag == b"N":
            return None
        if tag == b"i":
            return take(_I64)
        if tag == b"d":
            return take(_F64)
        if tag == b"b":
            return chunk(take(_U32))
        if tag == b"t":
            return tuple(value() for _ in range(take(_U32)))
        if tag == b"m":
            items = {}
            for _ in range(take(_U32)):
                key = chunk(take(_U32)).decode("ascii")
                items[key] = value()
            return items
        raise ValueError(f"probe data: unknown tag {tag!r} at {position - 1}")

    result = value()
    if position != len(data):
        raise ValueError("probe data: bytes left after the value")
    return result
