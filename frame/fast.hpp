// fast.hpp - the entry of a routine for plain positional calls, compiled per adaptation routine.
//
// A call that passes every argument by position, to a routine of scalars and texts converted in
// signature order, is converted straight into typed locals and handed to the adaptation routine:
// no slots, no loops. Any other call, and any routine with arrays or dimension arguments, goes
// to the generic call core, which the messages and rules of both paths share.
#pragma once

#include "convert.hpp"
#include "dispatch.hpp"
#include "objects.hpp"
#include "slot.hpp"

#include <tuple>

namespace pyqul::frame::detail {

// The local that holds one parameter of type T during a fast call.
template <class T> struct Local;
template <> struct Local<int *> { int value = 0; int *get() { return &value; } };
template <> struct Local<float *> { float value = 0.0f; float *get() { return &value; } };
template <> struct Local<double *> { double value = 0.0; double *get() { return &value; } };
template <> struct Local<signed char *> { signed char value = 0; signed char *get() { return &value; } };
template <> struct Local<Text> { Text value{nullptr, 0}; Text get() { return value; } };

template <class T> bool convert_local(Local<T> &local, PyObject *obj, Kind kind, TextStore &texts, const Routine &r,
                                      int index) {
    if constexpr (std::is_same_v<T, int *>) {
        if (kind == Kind::Logical) return convert_logical(obj, &local.value);
        return small_int(obj, &local.value) || convert_int(obj, &local.value, r, index);
    } else if constexpr (std::is_same_v<T, float *>) {
        double d = 0.0;
        if (!convert_real(obj, &d, r, index)) return false;
        local.value = static_cast<float>(d);
        return true;
    } else if constexpr (std::is_same_v<T, double *>) {
        return convert_real(obj, &local.value, r, index);
    } else if constexpr (std::is_same_v<T, Text>) {
        return convert_text(obj, texts, local.value, r, index);
    } else {
        return true; // a one-byte integer is a result only
    }
}

// A text result starts as blanks; other results start at zero.
template <class T> bool prepare_local(Local<T> &local, TextStore &texts, const Routine &r, int index) {
    if constexpr (std::is_same_v<T, Text>) return prepare_text_result(texts, local.value, r, index);
    else return true;
}

template <class T> PyObject *result_of(Local<T> &local) {
    if constexpr (std::is_same_v<T, float *>) return PyFloat_FromDouble(local.value);
    else if constexpr (std::is_same_v<T, double *>) return PyFloat_FromDouble(local.value);
    else if constexpr (std::is_same_v<T, Text>) return finish_text_result(local.value);
    else return PyLong_FromLong(local.value);
}

template <class... A, void (*Fn)(A...)>
_object *Thunk<Fn>::fast(_object *self, _object *const *args, std::size_t nargsf, _object *kwnames) {
    const RoutineRuntime &rt = *as_object(self)->runtime;
    if (kwnames || PyVectorcall_NARGS(nargsf) != rt.nargs) return call_routine(rt, args, nargsf, kwnames);

    const Routine &r = rt.routine;
    std::tuple<Local<A>...> locals;
    TextStore texts;
    const bool converted = [&]<std::size_t... I>(std::index_sequence<I...>) {
        // An optional argument given as None is absent: it stays zero.
        return ((static_cast<int>(I) >= rt.nargs || (args[I] == Py_None && r.params[I].role == Role::Optional) ||
                 convert_local(std::get<I>(locals), args[I], r.params[I].kind, texts, r, static_cast<int>(I))) &&
                ...);
    }(std::index_sequence_for<A...>{});
    if (!converted) return nullptr;

    const bool prepared = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ((static_cast<int>(I) < rt.nargs || prepare_local(std::get<I>(locals), texts, r, static_cast<int>(I))) &&
                ...);
    }(std::index_sequence_for<A...>{});
    if (!prepared) return nullptr;

    std::apply([](auto &...local) { Fn(local.get()...); }, locals);
    if (PyErr_Occurred()) return nullptr;

    if (rt.nresults == 0) Py_RETURN_NONE;
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> PyObject * {
        if (rt.nresults == 1) {
            PyObject *value = nullptr;
            ((static_cast<int>(I) == rt.nargs ? (value = result_of(std::get<I>(locals)), 0) : 0), ...);
            return value;
        }
        Ref tuple(PyTuple_New(rt.nresults));
        if (!tuple) return nullptr;
        const bool built = ((static_cast<int>(I) < rt.nargs ||
                             [&] {
                                 PyObject *item = result_of(std::get<I>(locals));
                                 if (item) PyTuple_SET_ITEM(tuple.get(), static_cast<int>(I) - rt.nargs, item);
                                 return item != nullptr;
                             }()) &&
                            ...);
        return built ? tuple.release() : nullptr;
    }(std::index_sequence_for<A...>{});
}

} // namespace pyqul::frame::detail
