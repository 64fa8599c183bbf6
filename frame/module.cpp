// module.cpp - module initialisation: NumPy's interface, the dictionary and its objects.
#define PYQUL_NUMPY_IMPORT
#include "numpy.hpp"

#include "module.hpp"

#include "docstrings.hpp"
#include "module_state.hpp"
#include "pyref.hpp"

#include <deque>
#include <string>

namespace pyqul::frame {

// A function-local static gives one state for the process; init_module sets its name before
// anything reads it.
ModuleState &module_state() {
    static ModuleState state;
    return state;
}

namespace {

const char *const version = "2.2.2";

// The runtimes of the routines, built once: routine objects point into it for the process's life.
std::deque<RoutineRuntime> &runtimes() {
    // A deque keeps existing elements in place as more are added, so the pointers held by routine
    // objects stay valid.
    static std::deque<RoutineRuntime> all;
    return all;
}

// Takes ownership of `owned`: a null from a failed constructor gives false with that constructor's
// exception still pending.
bool set_item(PyObject *dict, const char *key, PyObject *owned) {
    Ref value(owned);
    return value && PyDict_SetItemString(dict, key, value.get()) == 0;
}

bool fill_dictionary(PyObject *module, const ModuleSpec &spec) {
    ModuleState &state = module_state();
    PyObject *dict = PyModule_GetDict(module);
    const std::string doc =
        module_doc(state.name, spec.routines, spec.count, spec.data ? spec.data->doc_line : nullptr);
    if (!set_item(dict, "__version__", PyUnicode_FromString(version)) ||
        !set_item(dict, "__doc__", PyUnicode_FromString(doc.c_str())) ||
        !set_item(dict, "__f2py_numpy_version__", PyUnicode_FromString(version)))
        return false;
    // The error object and the runtimes are built on the first initialisation only; a later one
    // reuses them.
    if (!state.error) state.error = PyErr_NewException((state.name + ".error").c_str(), nullptr, nullptr);
    if (!state.error || PyDict_SetItemString(dict, ("_" + state.name + "_error").c_str(), state.error) < 0)
        return false;
    if (runtimes().empty())
        for (int i = 0; i < spec.count; ++i) runtimes().emplace_back(*spec.routines[i]);
    for (RoutineRuntime &rt : runtimes())
        if (!rt.intern_names() || !set_item(dict, rt.routine.name, new_routine_object(rt))) return false;
    // Without a data object there is nothing more to add, so the result is true.
    return !spec.data || set_item(dict, spec.data->name, new_data_object(*spec.data));
}

} // namespace

PyObject *init_module(const ModuleSpec &spec) {
    // The name is set first because messages, docstrings and the type name all read it.
    module_state().name = spec.def->m_name;
    Ref module(PyModule_Create2(spec.def, 1013));
    if (!module) return nullptr;
    if (_import_array() < 0) {
        PyErr_Print();
        PyErr_SetString(PyExc_ImportError, "numpy._core.multiarray failed to import");
        return nullptr;
    }
    // A pending error after a successful import still fails the initialisation.
    if (PyErr_Occurred()) {
        PyErr_Format(PyExc_ImportError, "can't initialize module %s (failed to import numpy)", spec.def->m_name);
        return nullptr;
    }
    // The type must be ready before fill_dictionary creates objects of it.
    if (!ready_object_type() || !fill_dictionary(module.get(), spec)) return nullptr;
    return module.release();
}

} // namespace pyqul::frame
