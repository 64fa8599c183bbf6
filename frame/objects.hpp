// objects.hpp - the callable routine objects and the module-data object, one type for both.
#pragma once

#include <Python.h>

#include "dispatch.hpp"

namespace pyqul::frame {

// A module variable that the data object shows as a zero-dimensional 32-bit integer array.
struct DataVar {
    const char *name;
    int *address;   // the variable itself, for a writable variable
    int constant;   // the value of a read-only constant (address null)
};

// The module-data object's name, its variables and the docstring line naming them.
struct DataObject {
    const char *name;
    const DataVar *vars;
    int count;
    const char *doc_line; // "  pyqulsim --- vers_quldll,sz_sid,sz_lid."
};

// The object type's layout: a routine object, or the data object.
struct Object {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    PyObject *dict;
    const RoutineRuntime *runtime; // null for the data object
    const DataObject *data;        // null for a routine object
    PyObject *arrays;              // data object: a tuple of the variables' arrays
};

inline Object *as_object(PyObject *o) { return reinterpret_cast<Object *>(o); }

// Makes the object type ready under the module's name; false with an exception on failure.
bool ready_object_type();

// A routine object; `rt` must outlive it.
PyObject *new_routine_object(const RoutineRuntime &rt);

// The module-data object with live views of its variables; `spec` must outlive it.
PyObject *new_data_object(const DataObject &spec);

} // namespace pyqul::frame
