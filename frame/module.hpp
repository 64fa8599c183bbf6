// module.hpp - module initialisation: NumPy's interface, the dictionary and its objects.
#pragma once

#include <Python.h>

#include "decl.hpp"
#include "objects.hpp"

namespace pyqul::frame {

struct ModuleSpec {
    PyModuleDef *def;        // m_name is the module name; no methods, state size -1, no doc
    const Routine *const *routines; // in routine-table order
    int count;
    const DataObject *data;  // the module-data object; null for the utility module
};

// Creates the module; the body of every PyInit_ function.
PyObject *init_module(const ModuleSpec &spec);

} // namespace pyqul::frame
