// decl.hpp - the declaration of a Python function: its arguments, results and adaptation routine.
//
// One declaration per function drives everything the frame derives from it: the signature line
// and docstrings, the parse format and keyword names, the conversion order, the messages, and
// the call of the adaptation routine. A binding file writes, per function, the adaptation routine
// (a few lines that call the engine) and
//
//     inline constexpr auto batchmode = declare<adapt_batchmode>("batchmode", arg::integer("batch"),
//                                                                 out::integer("istat"));
//
// Parameters are listed in signature order (required arguments, optional arguments, results),
// and the adaptation routine takes them in that order, typed by kind (see `cparam_of`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

struct _object; // PyObject, which this header does not need in full

namespace pyqul::frame {

struct Slot;

// A routine's own call entry: the interpreter's vectorcall signature.
using FastCall = _object *(*)(_object *self, _object *const *args, std::size_t nargsf, _object *kwnames);

// A text as the engine receives it: a blank-padded buffer, zero-terminated, and its length.
struct Text {
    char *data;
    int len;
};

enum class Kind : std::uint8_t { Int, Float, Double, Logical, Byte, Text, Array };
enum class Role : std::uint8_t { Required, Optional, Result };

// How a dimension argument's default reads in the docstrings: "shape(tval, 0)" or "len(bufres)".
enum class DimStyle : std::uint8_t { None, Shape, Len };

// What a dimension argument given explicitly must satisfy: nothing, equality with the length of
// its array, or that every array it bounds holds that many elements (Within: at least one;
// AtMost: none for 0), so that the routine behind never reads past them.
enum class DimCheck : std::uint8_t { None, Equal, Within, AtMost };

// One bound of an array: fixed, taken from a dimension argument, or the array's own length.
struct Bound {
    enum class From : std::uint8_t { None, Fixed, Param, Own };
    From from = From::None;
    int value = 0;              // Fixed: the extent; Param and Own: index of the dimension argument
    const char *name = nullptr; // the dimension argument named in the declaration

    constexpr Bound() = default;
    constexpr Bound(int extent) : from(From::Fixed), value(extent) {}
    constexpr Bound(const char *dimension) : from(From::Param), name(dimension) {}
};

struct Param {
    const char *name = nullptr;
    Kind kind = Kind::Int;
    Role role = Role::Required;
    int text_len = -1;       // Text: -1 for any length, else the fixed length
    char elem = 0;           // Array: 'f', 'd' or 'i'
    int rank = 0;            // Array: 1 or 2
    Bound bounds[2] = {};    // Array
    const char *default_of = nullptr; // dimension argument: the array whose length is its default
    int default_index = -1;           // ... resolved to that array's parameter index
    DimStyle style = DimStyle::None;
    DimCheck check = DimCheck::None;

    constexpr bool is_argument() const { return role != Role::Result; }
};

// The C++ parameter types of adaptation routines, one per kind of parameter.
enum class CParam : std::uint8_t { IntPtr, FloatPtr, DoublePtr, BytePtr, Text, Unsupported };

template <class T> constexpr CParam cparam_of() {
    if constexpr (std::is_same_v<T, int *>) return CParam::IntPtr;
    else if constexpr (std::is_same_v<T, float *>) return CParam::FloatPtr;
    else if constexpr (std::is_same_v<T, double *>) return CParam::DoublePtr;
    else if constexpr (std::is_same_v<T, signed char *>) return CParam::BytePtr;
    else if constexpr (std::is_same_v<T, Text>) return CParam::Text;
    else return CParam::Unsupported;
}

constexpr CParam expected_cparam(const Param &p) {
    switch (p.kind) {
    case Kind::Int:
    case Kind::Logical: return CParam::IntPtr;
    case Kind::Float: return CParam::FloatPtr;
    case Kind::Double: return CParam::DoublePtr;
    case Kind::Byte: return CParam::BytePtr;
    case Kind::Text: return CParam::Text;
    case Kind::Array:
        return p.elem == 'i' ? CParam::IntPtr : p.elem == 'f' ? CParam::FloatPtr : CParam::DoublePtr;
    }
    return CParam::Unsupported;
}

// Largest number of parameters (arguments and results) and of arguments of any function.
inline constexpr int max_params = 12;
inline constexpr int max_arguments = 8;

using Invoke = void (*)(Slot *slots);

namespace detail {

constexpr bool same(const char *a, const char *b) { return std::string_view(a) == std::string_view(b); }

// Calls the adaptation routine with each slot converted to the routine's parameter type.
template <auto Fn> struct Thunk;
template <class... A, void (*Fn)(A...)> struct Thunk<Fn> {
    static constexpr std::size_t arity = sizeof...(A);
    static constexpr CParam cparams[arity > 0 ? arity : 1] = {cparam_of<A>()...};
    static void invoke(Slot *slots);
    static _object *fast(_object *self, _object *const *args, std::size_t nargsf, _object *kwnames);
    static void *address() { return reinterpret_cast<void *>(Fn); }
};

} // namespace detail

// A declared function, its parameters stored in place.
struct Routine {
    const char *name = nullptr;
    Param params[max_params] = {};
    int nparams = 0;
    int nrequired = 0;
    int noptional = 0;
    bool checks_within = false;             // some dimension argument is DimCheck::Within or AtMost
    std::uint8_t order[max_arguments] = {}; // argument indices in conversion order
    Invoke invoke = nullptr;
    FastCall fast = nullptr;                // the entry for plain positional calls
    void *(*adaptation)() = nullptr;        // address of the adaptation routine, as `_cpointer` shows it

    constexpr int index_of(const char *param) const {
        for (int i = 0; i < nparams; ++i)
            if (detail::same(params[i].name, param)) return i;
        throw "declaration names a parameter it does not have";
    }

    // Converts the arguments in the given order instead of the signature order.
    template <class... Names> constexpr Routine converting(Names... names) const {
        const char *list[] = {names...};
        if (sizeof...(Names) != static_cast<std::size_t>(nrequired + noptional))
            throw "conversion order must name every argument once";
        Routine r = *this;
        for (std::size_t i = 0; i < sizeof...(Names); ++i) r.order[i] = static_cast<std::uint8_t>(index_of(list[i]));
        return r;
    }
};

// Builds a declaration and checks it against the adaptation routine at compile time.
template <auto Fn, class... P> constexpr Routine declare(const char *name, P... p) {
    constexpr std::size_t n = sizeof...(P);
    static_assert(n <= max_params, "too many parameters");
    static_assert(detail::Thunk<Fn>::arity == n, "adaptation routine and declaration differ in length");
    Routine r{name, {Param(p)...}, static_cast<int>(n)};
    r.invoke = &detail::Thunk<Fn>::invoke;
    r.fast = &detail::Thunk<Fn>::fast;
    r.adaptation = &detail::Thunk<Fn>::address;
    Role last = Role::Required;
    for (int i = 0; i < r.nparams; ++i) {
        Param &q = r.params[i];
        if (static_cast<int>(q.role) < static_cast<int>(last))
            throw "declare required arguments, then optional ones, then results";
        last = q.role;
        if (detail::Thunk<Fn>::cparams[i] != expected_cparam(q))
            throw "adaptation routine parameter type does not match the declared kind";
        if (q.role == Role::Required) ++r.nrequired;
        if (q.role == Role::Optional) ++r.noptional;
        if (q.default_of) q.default_index = r.index_of(q.default_of);
        if (q.check == DimCheck::Within || q.check == DimCheck::AtMost) r.checks_within = true;
    }
    if (r.nrequired + r.noptional > max_arguments) throw "too many arguments";
    for (int i = 0; i < r.nparams; ++i) {
        Param &q = r.params[i];
        for (Bound &b : q.bounds) {
            if (b.from != Bound::From::Param) continue;
            b.value = r.index_of(b.name);
            // A bound whose dimension argument defaults to this very array is its own length.
            if (r.params[b.value].default_index == i) b.from = Bound::From::Own;
        }
    }
    for (int i = 0; i < r.nrequired + r.noptional; ++i) r.order[i] = static_cast<std::uint8_t>(i);
    return r;
}

// Parameter builders. Required arguments:
namespace arg {
constexpr Param integer(const char *name) { return {name, Kind::Int, Role::Required}; }
constexpr Param real(const char *name) { return {name, Kind::Float, Role::Required}; }
constexpr Param real64(const char *name) { return {name, Kind::Double, Role::Required}; }
constexpr Param logical(const char *name) { return {name, Kind::Logical, Role::Required}; }
constexpr Param text(const char *name, int len = -1) { return {name, Kind::Text, Role::Required, len}; }
constexpr Param array(const char *name, char elem, Bound b0, Bound b1 = {}) {
    return {name, Kind::Array, Role::Required, -1, elem, b1.from == Bound::From::None ? 1 : 2, {b0, b1}};
}
} // namespace arg

// Optional arguments: absent or None reach the adaptation routine as 0 or the empty text.
namespace opt {
constexpr Param integer(const char *name) { return {name, Kind::Int, Role::Optional}; }
constexpr Param real(const char *name) { return {name, Kind::Float, Role::Optional}; }
constexpr Param logical(const char *name) { return {name, Kind::Logical, Role::Optional}; }
constexpr Param text(const char *name, int len = -1) { return {name, Kind::Text, Role::Optional, len}; }
// A dimension argument whose default is the length of the array `of`.
constexpr Param dim(const char *name, const char *of, DimStyle style, DimCheck check = DimCheck::None) {
    Param p{name, Kind::Int, Role::Optional};
    p.default_of = of;
    p.style = style;
    p.check = check;
    return p;
}
} // namespace opt

// Results: zero (or blank) before the call, written by the adaptation routine or the engine.
namespace out {
constexpr Param integer(const char *name) { return {name, Kind::Int, Role::Result}; }
constexpr Param real(const char *name) { return {name, Kind::Float, Role::Result}; }
constexpr Param real64(const char *name) { return {name, Kind::Double, Role::Result}; }
constexpr Param byte(const char *name) { return {name, Kind::Byte, Role::Result}; }
constexpr Param text(const char *name, int len) { return {name, Kind::Text, Role::Result, len}; }
constexpr Param array(const char *name, char elem, Bound b0, Bound b1 = {}) {
    return {name, Kind::Array, Role::Result, -1, elem, b1.from == Bound::From::None ? 1 : 2, {b0, b1}};
}
} // namespace out

} // namespace pyqul::frame
