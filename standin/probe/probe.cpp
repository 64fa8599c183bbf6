// probe.cpp - recording of engine calls and application of scripted answers.
#include "probe/probe.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "probe/control.hpp"
#include "probe/serial.hpp"

namespace pyqul::standin::probe {

namespace detail {
std::atomic<bool> active{false};
} // namespace detail

namespace {

struct State {
    std::mutex mutex;
    bool recording = false;
    std::string log;         // serialised call records, see serial.hpp
    std::uint32_t calls = 0; // records in `log`
    std::vector<std::string> problems;
    std::unordered_map<std::string, std::deque<Answer>> answers;
    std::size_t queued = 0; // answers over all calls
    std::optional<int> open_code;

    // Keeps the flag that route() tests in step with what the probe has to do.
    void refresh() noexcept {
        detail::active.store(recording || queued > 0 || open_code.has_value(), std::memory_order_relaxed);
    }
};

State &state() {
    static State instance;
    return instance;
}

const char *kind_name(Kind kind) noexcept {
    switch (kind) {
    case Kind::Int32: return "an int32";
    case Kind::Int16: return "an int16";
    case Kind::Int8: return "an int8";
    case Kind::Float32: return "a float32";
    case Kind::Float64: return "a float64";
    case Kind::Text: return "a text";
    case Kind::Int32Array: return "an int32 array";
    case Kind::Float32Array: return "a float32 array";
    case Kind::Float64Array: return "a float64 array";
    }
    return "an unknown kind";
}

// Kind of the elements of an array kind; scalar kinds are their own element kind.
Kind element_kind(Kind kind) noexcept {
    switch (kind) {
    case Kind::Int32Array: return Kind::Int32;
    case Kind::Float32Array: return Kind::Float32;
    case Kind::Float64Array: return Kind::Float64;
    default: return kind;
    }
}

bool is_array(Kind kind) noexcept { return element_kind(kind) != kind; }

template <class T> T load(const void *address, int index) noexcept { return static_cast<const T *>(address)[index]; }

template <class T, class V> void put(void *address, int index, V value) noexcept {
    static_cast<T *>(address)[index] = static_cast<T>(value);
}

void record_element(Writer &out, Kind kind, const void *address, int index) {
    switch (kind) {
    case Kind::Int32: out.integer(load<int>(address, index)); break;
    case Kind::Int16: out.integer(load<short>(address, index)); break;
    case Kind::Int8: out.integer(load<signed char>(address, index)); break;
    case Kind::Float32: out.real(load<float>(address, index)); break;
    case Kind::Float64: out.real(load<double>(address, index)); break;
    default: break;
    }
}

void record_param(Writer &out, const Param &param) {
    out.key(param.name);
    // An empty text or array reads nothing, so its address does not matter (NumPy may give null).
    if (param.address == nullptr && (param.count > 0 || param.kind < Kind::Text)) {
        out.none();
    } else if (param.kind == Kind::Text) {
        out.bytes({static_cast<const char *>(param.address), static_cast<std::size_t>(param.count)});
    } else if (is_array(param.kind)) {
        out.tuple(static_cast<std::size_t>(param.count));
        for (int k = 0; k < param.count; ++k)
            record_element(out, element_kind(param.kind), param.address, k);
    } else {
        record_element(out, param.kind, param.address, 0);
    }
}

// Writes integer `value` as element `index` of a parameter of element kind `kind`; false when
// the kind takes no integer. Integers keep their low bits, as a C cast does.
bool write_number(Kind kind, void *address, int index, std::int64_t value) noexcept {
    switch (kind) {
    case Kind::Int32: put<int>(address, index, static_cast<std::uint32_t>(value)); return true;
    case Kind::Int16: put<short>(address, index, static_cast<std::uint16_t>(value)); return true;
    case Kind::Int8: put<signed char>(address, index, static_cast<std::uint8_t>(value)); return true;
    case Kind::Float32: put<float>(address, index, value); return true;
    case Kind::Float64: put<double>(address, index, value); return true;
    default: return false;
    }
}

// Writes real `value`; only real kinds take one (a real given for an integer is a test error).
bool write_number(Kind kind, void *address, int index, double value) noexcept {
    switch (kind) {
    case Kind::Float32: put<float>(address, index, value); return true;
    case Kind::Float64: put<double>(address, index, value); return true;
    default: return false;
    }
}

template <class T> bool write_sequence(const Param &param, const std::vector<T> &values) noexcept {
    if (!is_array(param.kind))
        return false;
    const std::size_t count = std::min(values.size(), static_cast<std::size_t>(param.count));
    for (std::size_t k = 0; k < count; ++k)
        if (!write_number(element_kind(param.kind), param.address, static_cast<int>(k), values[k]))
            return false;
    return true;
}

// Writes one answer output into its parameter: texts and arrays up to the parameter's extent,
// the rest of the buffer untouched. False when the value does not fit the parameter's kind.
bool write_output(const Param &param, const Datum &datum) noexcept {
    if (const auto *integer = std::get_if<std::int64_t>(&datum))
        return !is_array(param.kind) && write_number(param.kind, param.address, 0, *integer);
    if (const auto *real = std::get_if<double>(&datum))
        return !is_array(param.kind) && write_number(param.kind, param.address, 0, *real);
    if (const auto *text = std::get_if<std::string>(&datum)) {
        if (param.kind != Kind::Text)
            return false;
        std::memcpy(param.address, text->data(), std::min(text->size(), static_cast<std::size_t>(param.count)));
        return true;
    }
    if (const auto *integers = std::get_if<std::vector<std::int64_t>>(&datum))
        return write_sequence(param, *integers);
    return write_sequence(param, std::get<std::vector<double>>(datum));
}

const char *datum_name(const Datum &datum) noexcept {
    switch (datum.index()) {
    case 0: return "an integer";
    case 1: return "a real";
    case 2: return "bytes";
    case 3: return "a sequence of integers";
    default: return "a sequence of reals";
    }
}

void apply_outputs(State &probe, std::string_view call, const Params &params, const Answer &answer) {
    for (const auto &[name, datum] : answer.outputs) {
        const Param *target = nullptr;
        for (const Param &param : params)
            if (name == param.name)
                target = &param;
        std::string where = std::string(call) + ": answer output '" + name + "'";
        if (target == nullptr)
            probe.problems.push_back(where + " names no parameter of the call");
        else if (target->address == nullptr)
            probe.problems.push_back(where + " goes to a null address");
        else if (!write_output(*target, datum))
            probe.problems.push_back(where + " is " + datum_name(datum) + ", the parameter is " +
                                     kind_name(target->kind));
    }
}

// Sets the result of an answered call from the answer; a real result for an integer call, or
// any result for a call that returns nothing, is a problem.
void apply_result(State &probe, std::string_view call, const Answer &answer, detail::Result result,
                  detail::Outcome &outcome) {
    if (!answer.ret)
        return;
    const std::string where = std::string(call) + ": answer result";
    if (result == detail::Result::None) {
        probe.problems.push_back(where + " given for a call that returns nothing");
    } else if (const auto *integer = std::get_if<std::int64_t>(&*answer.ret)) {
        outcome.ret_int = *integer;
        outcome.ret_real = static_cast<double>(*integer);
    } else if (result == detail::Result::Float32) {
        outcome.ret_real = std::get<double>(*answer.ret);
    } else {
        probe.problems.push_back(where + " is a real, the call returns an integer");
    }
}

} // namespace

detail::Outcome detail::enter(const char *name, const Params &params, Result result, Role role) {
    State &probe = state();
    const std::lock_guard lock(probe.mutex);
    Outcome outcome;

    // 1. Record what the call brought, before anything writes into it.
    if (probe.recording) {
        Writer out(probe.log);
        out.tuple(2);
        out.bytes(name);
        out.dict(params.size());
        for (const Param &param : params)
            record_param(out, param);
        ++probe.calls;
    }

    // 2. Play the call's next answer, if any.
    if (const auto found = probe.answers.find(name); found != probe.answers.end() && !found->second.empty()) {
        const Answer answer = std::move(found->second.front());
        found->second.pop_front();
        --probe.queued;
        probe.refresh();
        outcome.answered = true;
        apply_outputs(probe, name, params, answer);
        apply_result(probe, name, answer, result, outcome);
    }

    // 3. An open call reports the build date code that the test chose.
    if (role == Role::Open)
        outcome.open_code = probe.open_code;
    return outcome;
}

void reset() {
    State &probe = state();
    const std::lock_guard lock(probe.mutex);
    probe.log.clear();
    probe.calls = 0;
    probe.problems.clear();
    probe.answers.clear();
    probe.queued = 0;
    probe.open_code.reset();
    probe.recording = true;
    probe.refresh();
}

void stop() {
    State &probe = state();
    const std::lock_guard lock(probe.mutex);
    probe.recording = false;
    probe.refresh();
}

void set_open_code(int code) {
    State &probe = state();
    const std::lock_guard lock(probe.mutex);
    probe.open_code = code;
    probe.refresh();
}

void reset_open_code() {
    State &probe = state();
    const std::lock_guard lock(probe.mutex);
    probe.open_code.reset();
    probe.refresh();
}

void queue(Answer answer) {
    State &probe = state();
    const std::lock_guard lock(probe.mutex);
    std::string call = answer.call;
    probe.answers[std::move(call)].push_back(std::move(answer));
    ++probe.queued;
    probe.refresh();
}

std::string log() {
    State &probe = state();
    const std::lock_guard lock(probe.mutex);
    std::string out;
    Writer(out).tuple(probe.calls);
    out += probe.log;
    return out;
}

std::string problems() {
    State &probe = state();
    const std::lock_guard lock(probe.mutex);
    std::string out;
    Writer writer(out);
    writer.tuple(probe.problems.size());
    for (const std::string &problem : probe.problems)
        writer.bytes(problem);
    return out;
}

} // namespace pyqul::standin::probe
