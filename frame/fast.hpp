// fast.hpp - the entry of a routine for plain positional calls, compiled per adaptation routine.
//
// A call to a routine of scalars and texts converted in signature order, its arguments given by
// position or by name, is converted straight into typed locals and handed to the adaptation
// routine: no slots, no loops. Routines with arrays or dimension arguments go to the generic
// call core; both paths share the converters, the messages and the gathering of arguments.
#pragma once

#include "convert.hpp"
#include "dispatch.hpp"
#include "objects.hpp"
#include "slot.hpp"

#include <tuple>

// The conversions are inlined into each entry: a call there costs as much as the conversion.
#if defined(_MSC_VER)
#define PYQUL_INLINE __forceinline
#else
#define PYQUL_INLINE [[gnu::always_inline]] inline
#endif

namespace pyqul::frame::detail {

// The local that holds one parameter of type T during a fast call.
template <class T> struct Local;
template <> struct Local<int *> { int value = 0; int *get() { return &value; } };
template <> struct Local<float *> { float value = 0.0f; float *get() { return &value; } };
template <> struct Local<double *> { double value = 0.0; double *get() { return &value; } };
template <> struct Local<signed char *> { signed char value = 0; signed char *get() { return &value; } };
template <> struct Local<Text> { Text value{nullptr, 0}; Text get() { return value; } };

// Converts one argument; an absent one (null, or None for an optional argument) stays zero, or
// becomes the empty text.
template <class T>
PYQUL_INLINE bool convert_local(Local<T> &local, PyObject *obj, TextStore &texts, const Routine &r, int index) {
    const Param &p = r.params[index];
    const bool absent = !obj || (obj == Py_None && p.role == Role::Optional);
    if constexpr (std::is_same_v<T, Text>) {
        return convert_text(absent ? Py_None : obj, texts, local.value, r, index);
    } else if (absent) {
        return true;
    } else if constexpr (std::is_same_v<T, int *>) {
        if (p.kind == Kind::Logical) return convert_logical(obj, &local.value);
        return small_int(obj, &local.value) || convert_int(obj, &local.value, r, index);
    } else if constexpr (std::is_same_v<T, float *>) {
        double d = 0.0;
        if (!convert_real(obj, &d, r, index)) return false;
        local.value = static_cast<float>(d);
        return true;
    } else if constexpr (std::is_same_v<T, double *>) {
        return convert_real(obj, &local.value, r, index);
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
    PyObject *given[max_arguments];
    PyObject *const *objs = arguments_of(rt, args, nargsf, kwnames, given);
    if (!objs) return nullptr;

    const Routine &r = rt.routine;
    std::tuple<Local<A>...> locals;
    TextStore texts;
    const bool converted = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ((static_cast<int>(I) >= rt.nargs ||
                 convert_local(std::get<I>(locals), objs[I], texts, r, static_cast<int>(I))) &&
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
