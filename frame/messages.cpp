// messages.cpp - the conversion messages.
#include "messages.hpp"

#include "module_state.hpp"

namespace pyqul::frame {

namespace {

// Numbers ending in 11, 12 or 13 always take "th"; others take a suffix from their last digit: 1
// gives "1st", 12 gives "12th", 22 gives "22nd", 111 gives "111th".
std::string ordinal(int n) {
    const char *suffix = "th";
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1) suffix = "st";
        else if (n % 10 == 2) suffix = "nd";
        else if (n % 10 == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

std::string qualified(const Routine &r) { return module_state().name + "." + r.name; }

} // namespace

// Counts the parameters of the same role up to and including this one. For example, with roles
// Required, Optional, Required, index 2 is the "2nd argument" and index 1 is the "1st keyword".
std::string position(const Routine &r, int index) {
    const Param &p = r.params[index];
    if (p.role == Role::Result) return "hidden";
    int n = 0;
    for (int i = 0; i <= index; ++i)
        if (r.params[i].role == p.role) ++n;
    return ordinal(n) + (p.role == Role::Required ? " argument" : " keyword");
}

// Replaces any pending exception with `message`. The reference taken before PyErr_Clear keeps the
// type alive while the pending error is dropped.
void raise_keeping_type(const std::string &message) {
    PyObject *type = PyErr_Occurred();
    if (!type) type = module_state().error;
    // An encoding error cannot carry a plain message; its base class can.
    else if (PyErr_GivenExceptionMatches(type, PyExc_UnicodeError)) type = PyExc_UnicodeError;
    Py_INCREF(type);
    PyErr_Clear();
    PyErr_SetString(type, message.c_str());
    Py_DECREF(type);
}

void raise_number_message(const Routine &r, int index) {
    const Param &p = r.params[index];
    // Any kind other than Double or Float, logicals included, is reported as int.
    const char *target = p.kind == Kind::Double ? "double" : p.kind == Kind::Float ? "float" : "int";
    raise_keeping_type(qualified(r) + "() " + position(r, index) + " (" + p.name + ") can't be converted to " +
                       target);
}

void raise_text_message(const Routine &r, int index) {
    raise_keeping_type("string_from_pyobj failed in converting " + position(r, index) + "`" + r.params[index].name + "' of " +
                       qualified(r) + " to C string");
}

// The module name stands twice, as `qualified` already begins with it.
std::string array_message(const Routine &r, int index) {
    return module_state().name + "." + qualified(r) + ": failed to create array from the " + position(r, index) +
           " `" + r.params[index].name + "`";
}

} // namespace pyqul::frame
