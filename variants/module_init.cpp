// module_init.cpp - the initialisation function of a binding module, named after the module.
#include "module.hpp"

// The outer macro lets PYQUL_MODULE expand to its value before the inner one pastes or stringizes
// it.
#define PYQUL_CONCAT_(a, b) a##b
#define PYQUL_CONCAT(a, b) PYQUL_CONCAT_(a, b)
#define PYQUL_STRING_(a) #a
#define PYQUL_STRING(a) PYQUL_STRING_(a)

namespace pyqul::bindings {
frame::ModuleSpec module_spec(PyModuleDef *def);
}

namespace {
// The module name comes from PYQUL_MODULE, and an m_size of -1 means the module keeps no
// per-module state.
PyModuleDef definition = {PyModuleDef_HEAD_INIT, PYQUL_STRING(PYQUL_MODULE), nullptr, -1, nullptr,
                          nullptr,               nullptr,                     nullptr, nullptr};
}

// Python's import looks for an entry point named PyInit_ followed by the module name.
PyMODINIT_FUNC PYQUL_CONCAT(PyInit_, PYQUL_MODULE)(void) {
    return pyqul::frame::init_module(pyqul::bindings::module_spec(&definition));
}
