// convert.hpp - scalar and text conversion of Python arguments, and text results.
#pragma once

#include <Python.h>

#include "decl.hpp"
#include "slot.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

namespace pyqul::frame {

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

// A text argument of any object but None, bytes and ASCII str (see `convert_text`).
bool convert_other_text(PyObject *obj, TextStore &store, Text &out, const Routine &r, int index);

// Raises the text message of a parameter whose buffer cannot be had; returns false.
bool text_without_memory(const Routine &r, int index);

// A text buffer of `len` bytes, zero-terminated, from `store`; null with the text's message set.
inline char *text_buffer(TextStore &store, int len, const Routine &r, int index) {
    char *buf = store.buffer(len);
    if (!buf) text_without_memory(r, index);
    return buf;
}

// Fills a text argument's buffer from `size` source bytes: the declared length (or `size`),
// the source up to its first zero byte, blanks after it.
inline bool fill_text(const char *source, Py_ssize_t size, TextStore &store, Text &out, const Routine &r, int index) {
    const int declared = r.params[index].text_len;
    if (declared < 0 && size > INT_MAX - 1) return text_without_memory(r, index);
    const int len = declared < 0 ? static_cast<int>(size) : declared;
    char *buf = text_buffer(store, len, r, index);
    if (!buf) return false;
    const std::size_t used = strnlen(source, static_cast<std::size_t>(std::min<Py_ssize_t>(size, len)));
    std::memcpy(buf, source, used);
    std::memset(buf + used, ' ', static_cast<std::size_t>(len) - used);
    buf[len] = '\0';
    out = Text{buf, len};
    return true;
}

// Converts a text argument. None, bytes and a str of ASCII characters are read from the
// object's own buffer; any other object takes the general way.
inline bool convert_text(PyObject *obj, TextStore &store, Text &out, const Routine &r, int index) {
    if (obj == Py_None) return fill_text("", 0, store, out, r, index);
    if (PyBytes_Check(obj)) return fill_text(PyBytes_AS_STRING(obj), PyBytes_GET_SIZE(obj), store, out, r, index);
#if PY_VERSION_HEX < 0x030C0000
    const bool ready = PyUnicode_Check(obj) && PyUnicode_IS_READY(obj);
#else
    const bool ready = PyUnicode_Check(obj);
#endif
    if (ready && PyUnicode_IS_ASCII(obj))
        return fill_text(static_cast<const char *>(PyUnicode_DATA(obj)), PyUnicode_GET_LENGTH(obj), store, out, r, index);
    return convert_other_text(obj, store, out, r, index);
}

// Prepares a text result: a buffer of its declared length, all blanks.
inline bool prepare_text_result(TextStore &store, Text &out, const Routine &r, int index) {
    const int len = r.params[index].text_len;
    char *buf = text_buffer(store, len, r, index);
    if (!buf) return false;
    std::memset(buf, ' ', static_cast<std::size_t>(len));
    buf[len] = '\0';
    out = Text{buf, len};
    return true;
}

// The Python value of a text result: its bytes without trailing blanks, up to a zero byte.
PyObject *finish_text_result(const Text &text);

} // namespace pyqul::frame
