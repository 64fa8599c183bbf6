// convert.hpp - scalar and text conversion of Python arguments, and text results.
#pragma once

#include <Python.h>

#include "decl.hpp"

namespace pyqul::frame {

class TextStore;

// A plain int within the 32-bit range, the common case, converted without further ado.
inline bool small_int(PyObject *obj, int *out) {
    if (!PyLong_CheckExact(obj)) return false;
#if PY_VERSION_HEX >= 0x030C0000
    // An int of one digit holds its value in place.
    if (PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject *>(obj))) {
        const Py_ssize_t v = PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject *>(obj));
        *out = static_cast<int>(v);
        return v == *out;
    }
#endif
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(obj, &overflow);
    if (overflow || v < -2147483647LL - 1 || v > 2147483647LL) return false;
    *out = static_cast<int>(v);
    return true;
}

// Each converter returns false with the argument's exception set when the object cannot be
// converted; the engine is then not called.
bool convert_int(PyObject *obj, int *out, const Routine &r, int index);
bool convert_real(PyObject *obj, double *out, const Routine &r, int index);
bool convert_logical(PyObject *obj, int *out);
bool convert_text(PyObject *obj, TextStore &store, Text &out, const Routine &r, int index);

// Prepares a text result: a buffer of its declared length, all blanks.
bool prepare_text_result(TextStore &store, Text &out, const Routine &r, int index);

// The Python value of a text result: its bytes without trailing blanks, up to a zero byte.
PyObject *finish_text_result(const Text &text);

} // namespace pyqul::frame
