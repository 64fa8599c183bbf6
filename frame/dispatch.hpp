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

// What a routine needs at call time beyond its declaration: its steps in a compact form, and
// the interpreter parser's format ("OO|OOO:_pyqulsim2025.gencmd") and keyword list, built once
// when the module is created.
struct RoutineRuntime {
    explicit RoutineRuntime(const Routine &r);
    RoutineRuntime(const RoutineRuntime &) = delete;
    RoutineRuntime &operator=(const RoutineRuntime &) = delete;

    const Routine &routine;
    int nrequired;
    int nargs;
    int nresults;
    bool simple;                   // scalars and texts only, converted in signature order
    bool has_arrays;               // takes input arrays
    Step arguments[max_arguments]; // in conversion order
    Step results[max_params];      // in signature order
    std::string format;
    std::vector<char *> keywords;  // null-terminated, pointing into the declaration's names
};

// Calls the routine with vectorcall arguments; returns its result or null with an exception.
PyObject *call_routine(const RoutineRuntime &rt, PyObject *const *args, std::size_t nargsf, PyObject *kwnames);

} // namespace pyqul::frame
