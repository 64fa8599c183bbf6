// convert.cpp - scalar and text conversion of Python arguments, and text results.
//
// The conversions are lenient in the way scripts rely on: a number is taken from anything the
// interpreter's int() or float() accepts, from the real part of a complex number, or from the
// first item of a sequence (followed down through nested sequences); a text from bytes, an
// ASCII str, a contiguous array or the str() of any other object.
#include "convert.hpp"

#include "messages.hpp"
#include "numpy.hpp"
#include "pyref.hpp"
#include "slot.hpp"

#include <cstdint>
#include <cstring>
#include <limits>

namespace pyqul::frame {

namespace {

// Bounds the descent into sequences whose first item leads back to themselves.
constexpr int max_sequence_depth = 64;

enum class Outcome { Ok, Failed, Overflow };

Outcome int_in_range(PyObject *number, int *out) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (v == -1 && PyErr_Occurred()) return Outcome::Failed;
    if (overflow || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
        return Outcome::Overflow;
    }
    *out = static_cast<int>(v);
    return Outcome::Ok;
}

bool is_text(PyObject *obj) { return PyBytes_Check(obj) || PyUnicode_Check(obj); }

// The object to retry with after a failed conversion: a complex number's real part or a
// sequence's first item; empty when there is none (the pending exception then stands).
Ref retry_object(PyObject *obj) {
    if (PyComplex_Check(obj)) {
        PyErr_Clear();
        return Ref(PyFloat_FromDouble(PyComplex_RealAsDouble(obj)));
    }
    if (!is_text(obj) && PySequence_Check(obj)) {
        PyErr_Clear();
        return Ref(PySequence_GetItem(obj, 0));
    }
    return Ref();
}

Outcome int_value(PyObject *obj, int *out) {
    Ref hold;
    for (int depth = 0; depth < max_sequence_depth; ++depth) {
        if (PyLong_Check(obj)) return int_in_range(obj, out);
        Ref number(PyNumber_Long(obj));
        if (number) return int_in_range(number.get(), out);
        if (depth + 1 == max_sequence_depth) break; // keeps int()'s error
        Ref next = retry_object(obj);
        if (!next) return Outcome::Failed;
        hold = std::move(next);
        obj = hold.get();
    }
    return Outcome::Failed;
}

bool real_value(PyObject *obj, double *out) {
    Ref hold;
    for (int depth = 0; depth < max_sequence_depth; ++depth) {
        if (PyFloat_Check(obj)) {
            *out = PyFloat_AS_DOUBLE(obj);
            return true;
        }
        Ref number(PyNumber_Float(obj));
        if (number) {
            *out = PyFloat_AS_DOUBLE(number.get());
            return true;
        }
        if (depth + 1 == max_sequence_depth) break; // keeps float()'s error
        Ref next = retry_object(obj);
        if (!next) return false;
        hold = std::move(next);
        obj = hold.get();
    }
    return false;
}

// The bytes of a text argument that is not None, bytes or an ASCII str; `keep` holds whatever
// object owns them.
bool text_source(PyObject *obj, Ref &keep, const char *&data, Py_ssize_t &size) {
    if (PyArray_Check(obj)) {
        auto *arr = reinterpret_cast<PyArrayObject *>(obj);
        if (!PyArray_ISCONTIGUOUS(arr)) {
            PyErr_SetString(PyExc_ValueError, "array object is non-contiguous.");
            return false;
        }
        data = PyArray_BYTES(arr);
        size = static_cast<Py_ssize_t>(strnlen(data, static_cast<std::size_t>(PyArray_NBYTES(arr))));
        return true;
    }
    if (PyUnicode_Check(obj)) {
        keep.reset(PyUnicode_AsASCIIString(obj)); // fails for any other character
    } else {
        Ref str(PyObject_Str(obj));
        if (!str) return false;
        keep.reset(PyUnicode_AsASCIIString(str.get()));
    }
    if (!keep) return false;
    data = PyBytes_AS_STRING(keep.get());
    size = PyBytes_GET_SIZE(keep.get());
    return true;
}

} // namespace

bool convert_int(PyObject *obj, int *out, const Routine &r, int index) {
    switch (int_value(obj, out)) {
    case Outcome::Ok: return true;
    case Outcome::Overflow: return false;
    case Outcome::Failed: break;
    }
    raise_number_message(r, index);
    return false;
}

bool convert_real(PyObject *obj, double *out, const Routine &r, int index) {
    if (real_value(obj, out)) return true;
    raise_number_message(r, index);
    return false;
}

bool convert_logical(PyObject *obj, int *out) {
    int truth = obj == Py_None ? 0 : PyObject_IsTrue(obj);
    if (truth < 0) return false;
    *out = truth;
    return true;
}

bool text_without_memory(const Routine &r, int index) {
    PyErr_NoMemory();
    raise_text_message(r, index);
    return false;
}

bool convert_other_text(PyObject *obj, TextStore &store, Text &out, const Routine &r, int index) {
    Ref keep;
    const char *source = nullptr;
    Py_ssize_t size = 0;
    if (!text_source(obj, keep, source, size)) {
        raise_text_message(r, index);
        return false;
    }
    return fill_text(source, size, store, out, r, index);
}

PyObject *finish_text_result(const Text &text) {
    const char *buf = text.data;
    std::size_t end = static_cast<std::size_t>(text.len);
    // One pass from the end over the trailing blanks, eight at a time while it can.
    constexpr std::uint64_t eight_blanks = 0x2020202020202020u;
    for (std::uint64_t word; end >= sizeof word; end -= sizeof word) {
        std::memcpy(&word, buf + end - sizeof word, sizeof word);
        if (word != eight_blanks) break;
    }
    while (end > 0 && buf[end - 1] == ' ') --end;
    // A zero byte that the engine wrote ends the text.
    const auto *zero = static_cast<const char *>(std::memchr(buf, '\0', end));
    return PyBytes_FromStringAndSize(buf, zero ? zero - buf : static_cast<Py_ssize_t>(end));
}

} // namespace pyqul::frame
