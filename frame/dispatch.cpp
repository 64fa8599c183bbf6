// dispatch.cpp - the one call core that serves every routine: parse, convert, call, build.
//
// A call that gives its arguments by position or by name takes the fast path: the arguments
// are read straight from the vectorcall array, keywords matched to interned names, with no
// tuple or dict built. A wrong call (a wrong count, an unknown or repeated name) goes through
// the interpreter's own parser, so that its messages are exactly the interpreter's.
#include "dispatch.hpp"

#include "arrays.hpp"
#include "convert.hpp"
#include "docstrings.hpp"
#include "messages.hpp"
#include "module_state.hpp"
#include "slot.hpp"

#include <algorithm>

namespace pyqul::frame {

RoutineRuntime::RoutineRuntime(const Routine &r)
    : routine(r), nrequired(r.nrequired), nargs(r.nrequired + r.noptional), nresults(r.nparams - nargs) {
    for (int k = 0; k < nargs; ++k) {
        const Param &p = r.params[r.order[k]];
        const int flags = (p.role == Role::Optional ? Step::Optional : 0) | (p.default_index >= 0 ? Step::Defaulted : 0) |
                          (p.check == DimCheck::Equal ? Step::Equal : 0);
        arguments[k] = Step{p.kind, r.order[k], static_cast<std::uint8_t>(flags)};
    }
    has_arrays = false;
    for (int i = 0; i < nargs; ++i) has_arrays = has_arrays || r.params[i].kind == Kind::Array;
    // A routine of scalars and texts, converted in signature order, can take the fast entry.
    simple = true;
    for (int i = 0; i < r.nparams; ++i)
        simple = simple && r.params[i].kind != Kind::Array && r.params[i].default_index < 0 && (i >= nargs || r.order[i] == i);
    for (int k = 0; k < nresults; ++k)
        results[k] = Step{r.params[nargs + k].kind, static_cast<std::uint8_t>(nargs + k), 0};
    format.assign(static_cast<std::size_t>(r.nrequired), 'O');
    format += '|';
    format.append(static_cast<std::size_t>(r.noptional), 'O');
    format += ':' + module_state().name + '.' + r.name;
    for (int i = 0; i < nargs; ++i) keywords.push_back(const_cast<char *>(r.params[i].name));
    keywords.push_back(nullptr);
}

bool RoutineRuntime::intern_names() {
    for (int i = 0; i < nargs; ++i)
        if (!names[i] && !(names[i] = PyUnicode_InternFromString(routine.params[i].name))) return false;
    return true;
}

namespace {

static_assert(max_arguments == 8, "the interpreter parser below receives eight outputs");

// Parses a call with the interpreter's parser. The objects it finds are the caller's, which
// stay alive for the whole call: the tuple and dict built for the parser can go at once.
bool parse_with_interpreter(const RoutineRuntime &rt, PyObject *const *args, Py_ssize_t n, PyObject *kwnames,
                            PyObject **objs) {
    std::fill(objs, objs + max_arguments, nullptr);
    Ref tuple(PyTuple_New(n)), dict;
    if (!tuple) return false;
    for (Py_ssize_t i = 0; i < n; ++i) {
        Py_INCREF(args[i]);
        PyTuple_SET_ITEM(tuple.get(), i, args[i]);
    }
    if (kwnames) {
        dict.reset(PyDict_New());
        if (!dict) return false;
        for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k)
            if (PyDict_SetItem(dict.get(), PyTuple_GET_ITEM(kwnames, k), args[n + k]) < 0) return false;
    }
    return PyArg_ParseTupleAndKeywords(tuple.get(), dict.get(), rt.format.c_str(), const_cast<char **>(rt.keywords.data()), &objs[0],
                                       &objs[1], &objs[2], &objs[3], &objs[4], &objs[5], &objs[6], &objs[7]) != 0;
}

// The index of the argument a keyword names, or -1: by address, then by value for a name built
// at run time.
int keyword_index(const RoutineRuntime &rt, PyObject *name) {
    for (int i = 0; i < rt.nargs; ++i)
        if (rt.names[i] == name) return i;
    if (!PyUnicode_Check(name)) return -1;
    for (int i = 0; i < rt.nargs; ++i)
        if (PyUnicode_Compare(rt.names[i], name) == 0) return i;
    return -1;
}

std::string array_message_of(const void *routine, int index) {
    return array_message(*static_cast<const Routine *>(routine), index);
}

// The bounds of an array parameter as far as the converted arguments define them.
void declared_bounds(const Param &p, const Slot *slots, npy_intp *dims) {
    for (int k = 0; k < p.rank; ++k) {
        const Bound &b = p.bounds[k];
        dims[k] = b.from == Bound::From::Fixed   ? b.value
                  : b.from == Bound::From::Param ? slots[b.value].value.i
                                                 : -1;
    }
}

// A dimension argument that must equal the length of its array.
bool check_dimension(const Routine &r, int index, const Slot *slots) {
    const Param &p = r.params[index];
    const int value = slots[index].value.i;
    if (value == slots[p.default_index].extent) return true;
    std::string text = "(" + default_expression(r, p) + " == " + p.name + ") failed for " + position(r, index) + " " +
                       p.name + ": " + r.name + ":" + p.name + "=" + std::to_string(value);
    PyErr_SetString(module_state().error, text.c_str());
    return false;
}

// Every array that a Within- or AtMost-checked dimension argument bounds must hold at least
// that many elements; Within asks for at least one as well.
bool check_within(const Routine &r, const Slot *slots) {
    for (int d = 0; d < r.nrequired + r.noptional; ++d) {
        const DimCheck check = r.params[d].check;
        if (check != DimCheck::Within && check != DimCheck::AtMost) continue;
        const long long need = check == DimCheck::Within && slots[d].value.i < 1 ? 1 : slots[d].value.i;
        for (int a = 0; a < r.nrequired + r.noptional; ++a) {
            const Bound &b = r.params[a].bounds[0];
            if (r.params[a].kind != Kind::Array || b.from == Bound::From::Fixed || b.value != d) continue;
            if (slots[a].extent >= need) continue;
            const std::string text = array_message(r, a) + " -- 0-th dimension must be fixed to " + std::to_string(need) +
                                     " but got " + std::to_string(slots[a].extent);
            PyErr_SetString(PyExc_ValueError, text.c_str());
            return false;
        }
    }
    return true;
}

// Converts an input array: the caller's own when it can be read as it is, else the general
// conversion's array, a copy that the call keeps, or the caller's after a closer look.
bool convert_array(const Routine &r, int index, PyObject *obj, CallState &call) {
    Slot &s = call.slots()[index];
    const Param &p = r.params[index];
    npy_intp dims[2];
    declared_bounds(p, call.slots(), dims);
    PyArrayObject *arr = obj ? array_as_it_is(obj, p.elem, p.rank, dims) : nullptr;
    if (arr) {
        s.size = p.rank == 2 ? dims[0] * dims[1] : dims[0];
    } else {
        call.callers_code_ran = true;
        arr = input_array(obj ? obj : Py_None, p.elem, p.rank, dims, ArrayMessage(array_message_of, &r, index));
        if (!arr) return false;
        call.keep_array(s, reinterpret_cast<PyObject *>(arr));
        s.size = reinterpret_cast<PyObject *>(arr) == obj ? element_count(arr) : -1;
    }
    s.array = reinterpret_cast<PyObject *>(arr);
    s.address = PyArray_DATA(arr);
    s.extent = dims[0];
    return true;
}

// Whether converting `obj` may run code of the caller's: anything but the plain built-in types.
bool may_run_callers_code(PyObject *obj) {
    return obj && obj != Py_None && !PyLong_CheckExact(obj) && !PyFloat_CheckExact(obj) && !PyBytes_CheckExact(obj) &&
           !PyUnicode_CheckExact(obj) && !PyBool_Check(obj);
}

bool convert_argument(const Routine &r, Step step, PyObject *obj, CallState &call) {
    Slot *slots = call.slots();
    Slot &s = slots[step.index];
    if (step.kind == Kind::Array) return convert_array(r, step.index, obj, call);
    if (may_run_callers_code(obj)) call.callers_code_ran = true;
    s.value.d = 0.0;
    s.address = &s.value;
    const bool absent = obj == nullptr || (obj == Py_None && (step.flags & Step::Optional));
    switch (step.kind) {
    case Kind::Int:
        if (!absent) {
            if (!small_int(obj, &s.value.i) && !convert_int(obj, &s.value.i, r, step.index)) return false;
        } else if (step.flags & Step::Defaulted) {
            s.value.i = static_cast<int>(slots[r.params[step.index].default_index].extent);
        }
        return !(step.flags & Step::Equal) || check_dimension(r, step.index, slots);
    case Kind::Logical: return absent || convert_logical(obj, &s.value.i);
    case Kind::Float: {
        double d = 0.0;
        if (absent) return true;
        if (!convert_real(obj, &d, r, step.index)) return false;
        s.value.f = static_cast<float>(d);
        return true;
    }
    case Kind::Double: return absent || convert_real(obj, &s.value.d, r, step.index);
    case Kind::Text: return convert_text(absent ? Py_None : obj, call.texts(), s.text, r, step.index);
    case Kind::Array:
    case Kind::Byte: break;
    }
    return true;
}

// The caller's arrays used in place must be as they were checked: the conversion of a later
// argument may run the caller's code, which may have resized or reshaped them.
bool arrays_unchanged(const RoutineRuntime &rt, CallState &call) {
    const Routine &r = rt.routine;
    for (int k = 0; k < rt.nargs; ++k) {
        const Step step = rt.arguments[k];
        const Slot &s = call.slots()[step.index];
        if (step.kind != Kind::Array || s.size < 0) continue;
        if (unchanged_in_place(reinterpret_cast<PyArrayObject *>(s.array), r.params[step.index].elem, s.address, s.size))
            continue;
        const std::string text = array_message(r, step.index) + " -- the array changed while the arguments after it were converted";
        PyErr_SetString(PyExc_RuntimeError, text.c_str());
        return false;
    }
    return true;
}

bool prepare_result(const Routine &r, Step step, CallState &call) {
    Slot &s = call.slots()[step.index];
    s.value.d = 0.0;
    s.address = &s.value;
    if (step.kind == Kind::Text) return prepare_text_result(call.texts(), s.text, r, step.index);
    if (step.kind != Kind::Array) return true;
    const Param &p = r.params[step.index];
    npy_intp dims[2];
    declared_bounds(p, call.slots(), dims);
    PyArrayObject *arr = hidden_array(p.elem, p.rank, dims, ArrayMessage(array_message_of, &r, step.index));
    if (!arr) return false;
    call.keep_array(s, reinterpret_cast<PyObject *>(arr));
    s.address = PyArray_DATA(arr);
    return true;
}

PyObject *result_value(Step step, CallState &call) {
    Slot &s = call.slots()[step.index];
    switch (step.kind) {
    case Kind::Int:
    case Kind::Logical: return PyLong_FromLong(s.value.i);
    case Kind::Float: return PyFloat_FromDouble(s.value.f);
    case Kind::Double: return PyFloat_FromDouble(s.value.d);
    case Kind::Byte: return PyLong_FromLong(s.value.b);
    case Kind::Text: return finish_text_result(s.text);
    case Kind::Array: return call.take_array(s);
    }
    return nullptr;
}

PyObject *build_result(const RoutineRuntime &rt, CallState &call) {
    if (rt.nresults == 1) return result_value(rt.results[0], call);
    if (rt.nresults == 0) Py_RETURN_NONE;
    Ref tuple(PyTuple_New(rt.nresults));
    if (!tuple) return nullptr;
    for (int k = 0; k < rt.nresults; ++k) {
        PyObject *item = result_value(rt.results[k], call);
        if (!item) return nullptr;
        PyTuple_SET_ITEM(tuple.get(), k, item);
    }
    return tuple.release();
}

} // namespace

bool gather_arguments(const RoutineRuntime &rt, PyObject *const *args, Py_ssize_t n, PyObject *kwnames,
                      PyObject **given) {
    if (n > rt.nargs) return parse_with_interpreter(rt, args, n, kwnames, given);
    std::fill(std::copy(args, args + n, given), given + rt.nargs, nullptr);
    const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        const int i = keyword_index(rt, PyTuple_GET_ITEM(kwnames, k));
        if (i < 0 || given[i]) return parse_with_interpreter(rt, args, n, kwnames, given);
        given[i] = args[n + k];
    }
    for (int i = static_cast<int>(n); i < rt.nrequired; ++i)
        if (!given[i]) return parse_with_interpreter(rt, args, n, kwnames, given);
    return true;
}

PyObject *call_routine(const RoutineRuntime &rt, PyObject *const *args, std::size_t nargsf, PyObject *kwnames) {
    const Routine &r = rt.routine;
    PyObject *given[max_arguments];
    PyObject *const *objs = arguments_of(rt, args, nargsf, kwnames, given);
    if (!objs) return nullptr;

    CallState call;
    for (int k = 0; k < rt.nargs; ++k) {
        const Step step = rt.arguments[k];
        if (!convert_argument(r, step, objs[step.index], call)) return nullptr;
    }
    if (call.callers_code_ran && rt.has_arrays && !arrays_unchanged(rt, call)) return nullptr;
    if (r.checks_within && !check_within(r, call.slots())) return nullptr;
    for (int k = 0; k < rt.nresults; ++k)
        if (!prepare_result(r, rt.results[k], call)) return nullptr;

    r.invoke(call.slots());
    if (PyErr_Occurred()) return nullptr;
    return build_result(rt, call);
}

} // namespace pyqul::frame
