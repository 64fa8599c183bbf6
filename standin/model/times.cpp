// times.cpp - time values, the [TIMES] keywords and the reference date.
#include "model/times.hpp"

#include "model/status.hpp"
#include "model/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pyqul::model {

namespace {

constexpr std::int64_t seconds_per_day = 86400;
// Longest time accepted (about 31,700 years): far beyond any simulation, and it keeps
// every conversion to a 64-bit integer exact and free of overflow.
constexpr double max_seconds = 1e12;

enum class TimeKind { Duration, Clock, Statistic };

// One [TIMES] keyword. As EPANET's reader does, a line matches when its first word starts
// with `first` and, when `second` is given, its second word starts with `second` (any case).
struct TimeKey {
    std::string_view keyword; // canonical keyword, as written
    std::string_view first;
    std::string_view second;
    std::int64_t Times::*field;
    TimeKind kind;
};

// The [TIMES] keywords in dictionary order, with how each is matched and the field it sets.
const std::vector<TimeKey> &time_keys() {
    static const std::vector<TimeKey> keys{
        {"DURATION", "DURA", "", &Times::duration, TimeKind::Duration},
        {"HYDRAULIC TIMESTEP", "HYDR", "", &Times::hydraulic_step, TimeKind::Duration},
        {"QUALITY TIMESTEP", "QUAL", "", &Times::quality_step, TimeKind::Duration},
        {"RULE TIMESTEP", "RULE", "", &Times::rule_step, TimeKind::Duration},
        {"PATTERN TIMESTEP", "PATT", "TIME", &Times::pattern_step, TimeKind::Duration},
        {"PATTERN START", "PATT", "STAR", &Times::pattern_start, TimeKind::Duration},
        {"REPORT TIMESTEP", "REPO", "TIME", &Times::report_step, TimeKind::Duration},
        {"REPORT START", "REPO", "STAR", &Times::report_start, TimeKind::Duration},
        {"START CLOCKTIME", "STAR", "", &Times::start_clocktime, TimeKind::Clock},
        {"STATISTIC", "STAT", "", nullptr, TimeKind::Statistic},
    };
    return keys;
}

// Words that may follow a time value: its unit, or AM/PM of a clock time.
constexpr std::string_view time_units[] = {"SEC", "MIN", "HOUR", "DAY", "AM", "PM"};

// Statistic keywords as stored; a value matches one when it starts with its first seven letters at most.
constexpr std::string_view statistics[] = {"NONE", "AVERAGED", "MINIMUM", "MAXIMUM", "RANGE"};

// Throws BadTime quoting the time tokens.
[[noreturn]] void bad_time(const std::vector<std::string> &tokens) {
    throw ModelError(Status::BadTime, "'" + join(tokens, 0) + "'");
}

// Hours of an "h:mm[:ss]" text, or nothing when it is not one. Parts after the seconds are
// ignored, and the sum is formed as EPANET forms it, so that truncated times agree with it.
std::optional<double> clock_hours(std::string_view text) {
    double parts[3] = {0.0, 0.0, 0.0};
    int count = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        const auto part = parse_number(text.substr(0, colon));
        if (!part || *part < 0.0) // EPANET takes minutes and seconds over 59 too
            return std::nullopt;
        if (count < 3)
            parts[count] = *part;
        ++count;
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    if (count < 2)
        return std::nullopt;
    return parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
}

// Seconds of `hours`, refusing negative and absurdly large values.
std::int64_t to_seconds(double hours, TimeRounding rounding, const std::vector<std::string> &tokens) {
    const double seconds = 3600.0 * hours;
    if (!(seconds >= 0.0) || seconds > max_seconds)
        bad_time(tokens);
    return rounding == TimeRounding::Nearest ? static_cast<std::int64_t>(std::llround(seconds))
                                             : static_cast<std::int64_t>(std::floor(seconds));
}

} // namespace

std::int64_t parse_duration(const std::vector<std::string> &tokens, TimeRounding rounding) {
    if (tokens.empty() || tokens.size() > 2)
        bad_time(tokens);
    if (tokens[0].find(':') != std::string::npos) {
        const auto hours = clock_hours(tokens[0]);
        if (!hours || tokens.size() != 1)
            bad_time(tokens);
        return to_seconds(*hours, rounding, tokens);
    }
    const auto value = parse_number(tokens[0]);
    if (!value)
        bad_time(tokens);
    double hours = *value;
    if (tokens.size() == 2) {
        const std::string &unit = tokens[1];
        if (starts_with_keyword(unit, "SEC"))
            hours = *value / 3600.0;
        else if (starts_with_keyword(unit, "MIN"))
            hours = *value / 60.0;
        else if (starts_with_keyword(unit, "DAY"))
            hours = *value * 24.0;
        else if (!starts_with_keyword(unit, "HOUR"))
            bad_time(tokens);
    }
    return to_seconds(hours, rounding, tokens);
}

std::int64_t parse_clocktime(const std::vector<std::string> &tokens, TimeRounding rounding) {
    if (tokens.empty())
        bad_time(tokens);
    const std::string &last = tokens.back();
    const bool am = iequals(last, "AM");
    const bool pm = iequals(last, "PM");
    if (!am && !pm) // a 24-hour clock time; EPANET takes 25:00 as 1:00
        return parse_duration(tokens, rounding) % seconds_per_day;
    if (tokens.size() != 2)
        bad_time(tokens);
    std::int64_t seconds = parse_duration({tokens[0]}, rounding);
    if (seconds >= 13 * 3600)
        bad_time(tokens);
    // 12 AM is midnight and 12 PM is noon.
    if (seconds >= 12 * 3600)
        seconds -= 12 * 3600;
    return pm ? seconds + 12 * 3600 : seconds;
}

std::string format_control_time(std::int64_t seconds, bool clock) {
    const std::string text = clock ? format_clocktime(seconds) : format_duration(seconds);
    const std::vector<std::string> tokens = tokenize(text);
    const auto read = clock ? parse_clocktime(tokens, TimeRounding::Down) : parse_duration(tokens, TimeRounding::Down);
    // Decimal hours half a second past the time truncate back to it whatever the round-off.
    return read == seconds ? text : format_number((static_cast<double>(seconds) + 0.5) / 3600.0);
}

std::string format_duration(std::int64_t seconds) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buffer;
}

std::string format_clocktime(std::int64_t seconds) {
    const bool pm = seconds >= 12 * 3600;
    std::int64_t hours12 = seconds / 3600 % 12;
    if (hours12 == 0)
        hours12 = 12;
    return format_duration(hours12 * 3600 + seconds % 3600) + (pm ? " PM" : " AM");
}

void apply_time_line(Times &times, const std::vector<std::string> &tokens) {
    const TimeKey *key = nullptr;
    for (const auto &candidate : time_keys())
        if (!tokens.empty() && starts_with_keyword(tokens[0], candidate.first) &&
            (candidate.second.empty() || (tokens.size() > 1 && starts_with_keyword(tokens[1], candidate.second)))) {
            key = &candidate;
            break;
        }
    if (!key)
        throw ModelError(Status::UnknownKeyword, "'" + join(tokens, 0) + "'");
    const std::size_t words = key->second.empty() ? 1 : 2;
    if (tokens.size() <= words)
        throw ModelError(Status::MissingField, "no value for " + std::string(key->keyword));
    // The value is the last word, or the two last when the last is a unit or AM/PM.
    bool unit = false;
    for (std::string_view name : time_units)
        unit = unit || starts_with_keyword(tokens.back(), name);
    const std::size_t first = tokens.size() - (unit && tokens.size() > words + 1 ? 2 : 1);
    const std::vector<std::string> value(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
    switch (key->kind) {
    case TimeKind::Duration: {
        // EPANET keeps the hydraulic, pattern and report steps when given 0.
        const std::int64_t seconds = parse_duration(value);
        const bool step = key->field == &Times::hydraulic_step || key->field == &Times::pattern_step ||
                          key->field == &Times::report_step;
        if (seconds != 0 || !step)
            times.*(key->field) = seconds;
        return;
    }
    case TimeKind::Clock: times.*(key->field) = parse_clocktime(value); return;
    case TimeKind::Statistic:
        for (std::string_view name : statistics)
            if (starts_with_keyword(value.back(), name.substr(0, 7))) {
                times.statistic = std::string(name);
                return;
            }
        throw ModelError(Status::UnknownKeyword, "statistic '" + value.back() + "'");
    }
}

void complete_times(Times &times) {
    times.hydraulic_step = std::min({times.hydraulic_step, times.pattern_step, times.report_step});
    if (times.quality_step == 0)
        times.quality_step = times.hydraulic_step / 10;
    if (times.rule_step == 0)
        times.rule_step = times.hydraulic_step / 10;
    times.quality_step = std::min(times.quality_step, times.hydraulic_step);
    times.rule_step = std::min(times.rule_step, times.hydraulic_step);
    if (times.report_start > times.duration)
        times.report_start = 0;
}

std::vector<std::string> time_lines(const Times &times) {
    std::vector<std::string> lines;
    for (const auto &key : time_keys()) {
        std::string value;
        switch (key.kind) {
        case TimeKind::Duration: value = format_duration(times.*(key.field)); break;
        case TimeKind::Clock: value = format_clocktime(times.*(key.field)); break;
        case TimeKind::Statistic: value = times.statistic; break;
        }
        lines.push_back(std::string(key.keyword) + " " + value);
    }
    return lines;
}

const std::vector<std::string_view> &time_keywords() {
    static const std::vector<std::string_view> keywords = [] {
        std::vector<std::string_view> result;
        for (const auto &key : time_keys())
            result.push_back(key.keyword);
        return result;
    }();
    return keywords;
}

DateTime parse_date(const std::vector<std::string> &tokens) {
    DateTime date;
    if (tokens.empty() || tokens.size() > 2)
        throw ModelError(Status::BadDate, "expected yyyy-mm-dd [hh:mm[:ss]]");
    const auto fail = [&tokens]() { throw ModelError(Status::BadDate, "'" + join(tokens, 0) + "'"); };
    const std::string &day_text = tokens[0];
    if (day_text.size() != 10 || day_text[4] != '-' || day_text[7] != '-')
        fail();
    const auto year = parse_int(day_text.substr(0, 4));
    const auto month = parse_int(day_text.substr(5, 2));
    const auto day = parse_int(day_text.substr(8, 2));
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1)
        fail();
    constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    const int days = month_days[*month - 1] + ((*month == 2 && leap) ? 1 : 0);
    if (*day > days)
        fail();
    date.year = *year;
    date.month = *month;
    date.day = *day;
    if (tokens.size() == 2) {
        const auto hours = clock_hours(tokens[1]);
        if (!hours || *hours >= 24.0)
            fail();
        const auto seconds = static_cast<int>(std::llround(*hours * 3600.0));
        if (seconds >= 24 * 3600)
            fail();
        date.hour = seconds / 3600;
        date.minute = seconds / 60 % 60;
        date.second = seconds % 60;
    }
    return date;
}

std::string format_date(const DateTime &date) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day, date.hour,
                  date.minute, date.second);
    return buffer;
}

} // namespace pyqul::model
