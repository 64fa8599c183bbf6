// control.hpp - how tests steer the probe: recording, scripted answers and the open code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pyqul::standin::probe {

// A number given by a test: integers and reals stay apart so that each is checked against
// the kind it is written to.
using Number = std::variant<std::int64_t, double>;

// An output value of an answer: a number, a text, or a sequence of integers or reals.
using Datum = std::variant<std::int64_t, double, std::string, std::vector<std::int64_t>, std::vector<double>>;

// A scripted answer to the next call of engine call `call`.
struct Answer {
    std::string call;
    std::optional<Number> ret;                          // the call's result; 0 when absent
    std::vector<std::pair<std::string, Datum>> outputs; // parameter name, value to write
};

// Clears the log, the answers, the problems and the open code, then starts recording.
void reset();

// Stops recording; queued answers and the open code still apply.
void stop();

// Makes the open calls return `code` instead of the build date code, until reset.
void set_open_code(int code);
void reset_open_code();

// Queues `answer` behind the answers already queued for its call.
void queue(Answer answer);

// The recorded calls: a tuple of (name bytes, dict of parameter values), in call order.
std::string log();

// The problems met while applying answers: a tuple of texts.
std::string problems();

} // namespace pyqul::standin::probe
