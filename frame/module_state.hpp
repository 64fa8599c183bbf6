// module_state.hpp - what the frame keeps for the module it serves: its name and error object.
#pragma once

#include <Python.h>

#include <string>

namespace pyqul::frame {

struct ModuleState {
    std::string name;         // "_pyqulsim2025": stands in every message, format and docstring
    PyObject *error = nullptr; // the module's error object, "<name>.error"
};

// The one state of this extension module, filled at initialisation.
ModuleState &module_state();

} // namespace pyqul::frame
