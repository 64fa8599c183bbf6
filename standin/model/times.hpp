// times.hpp - time settings, time values in network files and commands, and the reference date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

// The [TIMES] settings, all in seconds except the statistic keyword.
struct Times {
    std::int64_t duration = 0;
    std::int64_t hydraulic_step = 3600;
    std::int64_t quality_step = 360; // a tenth of the hydraulic step unless given
    std::int64_t rule_step = 360;    // a tenth of the hydraulic step unless given
    std::int64_t pattern_step = 3600;
    std::int64_t pattern_start = 0;
    std::int64_t report_step = 3600;
    std::int64_t report_start = 0;
    std::int64_t start_clocktime = 0;
    std::string statistic = "NONE";

    bool operator==(const Times &) const = default;
};

// Calendar date and time of the model's time 0 (the reference date).
struct DateTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const DateTime &) const = default;
};

// How a time in hours becomes whole seconds: [TIMES] values are rounded, while EPANET
// truncates the times of simple controls.
enum class TimeRounding { Nearest, Down };

// Seconds of a duration spelled by tokens: "h", "h:mm", "h:mm:ss", or a decimal
// number followed by SEC, MIN, HOURS or DAYS (hours when no unit is given). Throws BadTime.
std::int64_t parse_duration(const std::vector<std::string> &tokens, TimeRounding rounding = TimeRounding::Nearest);

// Seconds after midnight of a clock time: a duration optionally followed by AM or PM. Throws BadTime.
std::int64_t parse_clocktime(const std::vector<std::string> &tokens, TimeRounding rounding = TimeRounding::Nearest);

// The text of a simple control's time (a clock time when `clock`), which the control
// reader, truncating, reads back to the same seconds.
std::string format_control_time(std::int64_t seconds, bool clock);

// "h:mm:ss" text of a number of seconds, which parse_duration reads back exactly.
std::string format_duration(std::int64_t seconds);

// "h:mm:ss AM" text of a clock time, which parse_clocktime reads back exactly.
std::string format_clocktime(std::int64_t seconds);

// Applies one [TIMES] line (keyword words then value) to `times`, matching keywords as
// EPANET does (by prefix, any case). Throws on a bad line.
void apply_time_line(Times &times, const std::vector<std::string> &tokens);

// Settles the steps after a file's [TIMES] lines, as EPANET does: the hydraulic step is at
// most the pattern and report steps; a quality or rule step of 0 (or not given) is a tenth
// of it, and neither exceeds it; a report start past the duration becomes 0.
void complete_times(Times &times);

// The [TIMES] lines that describe `times`, each as "KEYWORD value".
std::vector<std::string> time_lines(const Times &times);

// The [TIMES] keywords, in their dictionary order (code i + 1 is entry i).
const std::vector<std::string_view> &time_keywords();

// Parses "yyyy-mm-dd" with an optional "hh:mm[:ss]" token. Throws BadDate.
DateTime parse_date(const std::vector<std::string> &tokens);

// "yyyy-mm-dd hh:mm:ss" text of a date.
std::string format_date(const DateTime &date);

} // namespace pyqul::model
