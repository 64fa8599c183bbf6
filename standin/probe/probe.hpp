// probe.hpp - test probe inside the engine library: records engine calls, plays scripted answers.
//
// Every engine call goes through route(), which names the call, describes its parameters and
// gives the engine core's work as a lambda. While the probe is idle route() costs one test of
// a flag; otherwise it records the call and, when an answer is queued for it, writes the
// answer's outputs and returns the answer's result instead of running the core.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/status.hpp"

namespace pyqul::standin::probe {

// How the probe reads (to record) and writes (to answer) one parameter; scalar kinds first.
enum class Kind : std::uint8_t { Int32, Int16, Int8, Float32, Float64, Text, Int32Array, Float32Array, Float64Array };

// One parameter of an engine call: name, kind, address (possibly null) and extent: the bytes
// of a text, the elements of an array, 1 for a scalar.
struct Param {
    const char *name;
    Kind kind;
    void *address;
    int count;
};

using Params = std::vector<Param>;

// The count held by a count argument passed by address; 0 when null or negative.
inline int count_of(const int *count) noexcept { return count != nullptr && *count > 0 ? *count : 0; }

// A scalar passed by address.
inline Param value(const char *name, int *address) noexcept { return {name, Kind::Int32, address, 1}; }
inline Param value(const char *name, short *address) noexcept { return {name, Kind::Int16, address, 1}; }
inline Param value(const char *name, signed char *address) noexcept { return {name, Kind::Int8, address, 1}; }
inline Param value(const char *name, float *address) noexcept { return {name, Kind::Float32, address, 1}; }
inline Param value(const char *name, double *address) noexcept { return {name, Kind::Float64, address, 1}; }

// A text of `len` bytes, `len` being its length argument; a negative length counts as 0.
inline Param text(const char *name, char *address, int len) noexcept {
    return {name, Kind::Text, address, len > 0 ? len : 0};
}

// A text passed without a length: it ends at its first zero byte.
inline Param text_z(const char *name, char *address) noexcept {
    return {name, Kind::Text, address, address != nullptr ? static_cast<int>(std::strlen(address)) : 0};
}

// An array of `count` elements; a negative count counts as 0.
inline Param array(const char *name, int *address, int count) noexcept {
    return {name, Kind::Int32Array, address, count > 0 ? count : 0};
}
inline Param array(const char *name, float *address, int count) noexcept {
    return {name, Kind::Float32Array, address, count > 0 ? count : 0};
}
inline Param array(const char *name, double *address, int count) noexcept {
    return {name, Kind::Float64Array, address, count > 0 ? count : 0};
}

// What the call's result means to the probe: an open call's result may be replaced by the
// build date code that a test set.
enum class Role : std::uint8_t { Call, Open };

namespace detail {

// True while the probe records, holds an answer or replaces the open code.
extern std::atomic<bool> active;

enum class Result : std::uint8_t { Int32, Int16, Float32, None };

template <class R> constexpr Result result_of() {
    if constexpr (std::is_same_v<R, int>)
        return Result::Int32;
    else if constexpr (std::is_same_v<R, short>)
        return Result::Int16;
    else if constexpr (std::is_same_v<R, float>)
        return Result::Float32;
    else {
        static_assert(std::is_void_v<R>, "engine calls return int, short, float or nothing");
        return Result::None;
    }
}

// The probe's verdict on one call.
struct Outcome {
    bool answered = false;         // an answer was used: return `ret`, do not run the core
    std::int64_t ret_int = 0;      // the answer's result for integer calls
    double ret_real = 0.0;         // the answer's result for real calls
    std::optional<int> open_code;  // the open code to return, for open calls
};

// Records the call when recording, takes its next queued answer and writes that answer's
// outputs into the parameters.
Outcome enter(const char *name, const Params &params, Result result, Role role);

template <class R> R answer_as(const Outcome &outcome) {
    if constexpr (std::is_floating_point_v<R>)
        return static_cast<R>(outcome.ret_real);
    else if constexpr (!std::is_void_v<R>)
        return static_cast<R>(outcome.ret_int); // keeps the low bits, as a C cast does
}

// What a call returns when it failed inside the library: the status for int calls, 0 otherwise.
template <class R> R failure(Status status) noexcept {
    if constexpr (std::is_same_v<R, int>)
        return code(status);
    else if constexpr (!std::is_void_v<R>)
        return R{};
}

} // namespace detail

// Makes engine call `name`. `make_params` builds its parameter list and runs only when the
// probe is active; `core` does the engine's work. No exception leaves: it becomes the
// failure result of the call.
template <class R, class MakeParams, class Core>
R route(const char *name, MakeParams &&make_params, Core &&core, Role role = Role::Call) noexcept {
    try {
        if (!detail::active.load(std::memory_order_relaxed)) [[likely]]
            return core();
        const detail::Outcome outcome = detail::enter(name, make_params(), detail::result_of<R>(), role);
        if (outcome.answered)
            return detail::answer_as<R>(outcome);
        if constexpr (std::is_void_v<R>) {
            core();
        } else {
            R result = core();
            if constexpr (std::is_same_v<R, int>)
                if (outcome.open_code)
                    return *outcome.open_code;
            return result;
        }
    } catch (...) {
        return detail::failure<R>(exception_status());
    }
}

} // namespace pyqul::standin::probe
