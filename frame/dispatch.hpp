// dispatch.hpp - the one call core that serves every routine: parse, convert, call, build.
#pragma once

#include <Python.h>

#include "decl.hpp"

#include <string>
#include <vector>

namespace pyqul::frame {

// One step of a call: the kind and index of a parameter to convert or prepare, in order.
struct Step {
    enum Flag : std::uint8_t { Optional = 1, Defaulted = 2, Equal = 4 };
    Kind kind;
    std::uint8_t index;
    std::uint8_t flags;
};

// What a routine needs at call time beyond its declaration: its steps in a compact form, its
// keyword names as interned strings, and the interpreter parser's format
// ("OO|OOO:_pyqulsim2025.gencmd") and keyword list, built once when the module is created.
struct RoutineRuntime {
    explicit RoutineRuntime(const Routine &r);
    RoutineRuntime(const RoutineRuntime &) = delete;
    RoutineRuntime &operator=(const RoutineRuntime &) = delete;

    // Interns the keyword names; false with an exception set when there is no memory.
    bool intern_names();

    const Routine &routine;
    int nrequired;
    int nargs;
    int nresults;
    bool simple;                   // scalars and texts only, converted in signature order
    bool has_arrays;               // takes input arrays
    Step arguments[max_arguments]; // in conversion order
    Step results[max_params];      // in signature order
    // The argument names as interned strings, which keyword names written in a call are: they
    // are matched by address. Held for the process's life, like the runtime itself, which
    // outlives the interpreter and so never releases them.
    PyObject *names[max_arguments] = {};
    std::string format;
    std::vector<char *> keywords;  // null-terminated, pointing into the declaration's names
};

// The argument objects of a call by parameter index, null where not given. A call that gives
// every required argument once, by position or by name, is read without a tuple or dict: names
// written in a call are interned, so they match by address. Any other call goes to the
// interpreter's own parser, which raises its own message (false).
bool gather_arguments(const RoutineRuntime &rt, PyObject *const *args, Py_ssize_t n, PyObject *kwnames,
                      PyObject **given);

// The argument objects of a call by parameter index, or null with the parser's exception. The
// common calls give every argument, by position or by name in signature order: their objects
// are read where they stand. Others are gathered into `given`.
inline PyObject *const *arguments_of(const RoutineRuntime &rt, PyObject *const *args, std::size_t nargsf,
                                     PyObject *kwnames, PyObject **given) {
    const Py_ssize_t n = PyVectorcall_NARGS(nargsf);
    if (!kwnames) {
        if (n == rt.nargs) return args;
        if (n >= rt.nrequired && n < rt.nargs) {
            for (int i = 0; i < rt.nargs; ++i) given[i] = i < n ? args[i] : nullptr;
            return given;
        }
    } else if (n + PyTuple_GET_SIZE(kwnames) == rt.nargs) {
        Py_ssize_t k = 0;
        while (n + k < rt.nargs && rt.names[n + k] == PyTuple_GET_ITEM(kwnames, k)) ++k;
        if (n + k == rt.nargs) return args;
    }
    return gather_arguments(rt, args, n, kwnames, given) ? given : nullptr;
}

// Calls the routine with vectorcall arguments; returns its result or null with an exception.
PyObject *call_routine(const RoutineRuntime &rt, PyObject *const *args, std::size_t nargsf, PyObject *kwnames);

} // namespace pyqul::frame
