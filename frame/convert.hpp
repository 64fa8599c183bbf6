// convert.hpp - scalar and text conversion of Python arguments, and text results.
#pragma once

#include <Python.h>

#include "decl.hpp"

namespace pyqul::frame {

struct Slot;
class CallState;

// Each converter returns false with the argument's exception set when the object cannot be
// converted; the engine is then not called.
bool convert_int(PyObject *obj, int *out, const Routine &r, int index);
bool convert_real(PyObject *obj, double *out, const Routine &r, int index);
bool convert_logical(PyObject *obj, int *out);
bool convert_text(PyObject *obj, CallState &call, const Routine &r, int index);

// Prepares a text result: a buffer of its declared length, all blanks.
bool prepare_text_result(CallState &call, const Routine &r, int index);

// The Python value of a text result: its bytes without trailing blanks, up to a zero byte.
PyObject *finish_text_result(const Slot &slot);

} // namespace pyqul::frame
