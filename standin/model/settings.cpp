// settings.cpp - the [OPTIONS] keywords and their checks.
#include "model/settings.hpp"

#include "model/status.hpp"
#include "model/text.hpp"

#include <array>

namespace pyqul::model {

namespace {

// How the value of an option is checked.
enum class OptionKind { Number, Units, Headloss, DemandModel, Word, Text };

struct OptionKey {
    std::string_view keyword;
    OptionKind kind;
};

// The option keywords in dictionary order, with how each value is checked.
const std::vector<OptionKey> &option_keys() {
    static const std::vector<OptionKey> keys{
        {"UNITS", OptionKind::Units},
        {"HEADLOSS", OptionKind::Headloss},
        {"HYDRAULICS", OptionKind::Text},
        {"QUALITY", OptionKind::Text},
        {"VISCOSITY", OptionKind::Number},
        {"DIFFUSIVITY", OptionKind::Number},
        {"SPECIFIC GRAVITY", OptionKind::Number},
        {"TRIALS", OptionKind::Number},
        {"ACCURACY", OptionKind::Number},
        {"UNBALANCED", OptionKind::Text},
        {"PATTERN", OptionKind::Word},
        {"DEMAND MULTIPLIER", OptionKind::Number},
        {"EMITTER EXPONENT", OptionKind::Number},
        {"TOLERANCE", OptionKind::Number},
        {"MAP", OptionKind::Text},
        {"DEMAND MODEL", OptionKind::DemandModel},
        {"MINIMUM PRESSURE", OptionKind::Number},
        {"REQUIRED PRESSURE", OptionKind::Number},
        {"PRESSURE EXPONENT", OptionKind::Number},
        {"HEADERROR", OptionKind::Number},
        {"FLOWCHANGE", OptionKind::Number},
        {"CHECKFREQ", OptionKind::Number},
        {"MAXCHECK", OptionKind::Number},
        {"DAMPLIMIT", OptionKind::Number},
    };
    return keys;
}

constexpr std::array<std::string_view, 10> unit_names{"CFS", "GPM", "MGD", "IMGD", "AFD",
                                                      "LPS", "LPM", "MLD", "CMH", "CMD"};

// True when a value is one of the choices (any case).
bool one_of(std::string_view value, std::initializer_list<std::string_view> choices) {
    for (std::string_view choice : choices)
        if (iequals(choice, value))
            return true;
    return false;
}

// Checks the value of an option and returns its stored text.
std::string checked_value(const OptionKey &key, const std::vector<std::string> &value) {
    const std::string text = join(value, 0);
    const auto bad = [&]() {
        return ModelError(Status::BadValue, std::string(key.keyword) + " '" + text + "'");
    };
    switch (key.kind) {
    case OptionKind::Number:
        if (value.size() != 1)
            throw bad();
        require_number(value[0], key.keyword);
        return value[0];
    case OptionKind::Units:
        for (std::string_view name : unit_names)
            if (value.size() == 1 && iequals(name, value[0]))
                return std::string(name);
        throw bad();
    case OptionKind::Headloss:
        if (value.size() != 1 || !one_of(value[0], {"H-W", "D-W", "C-M"}))
            throw bad();
        return upper(value[0]);
    case OptionKind::DemandModel:
        if (value.size() != 1 || !one_of(value[0], {"DDA", "PDA"}))
            throw bad();
        return upper(value[0]);
    case OptionKind::Word:
        if (value.size() != 1)
            throw bad();
        return require_id(value[0]);
    case OptionKind::Text: return text;
    }
    throw bad();
}

} // namespace

bool is_us_customary(FlowUnits units) noexcept { return static_cast<int>(units) <= static_cast<int>(FlowUnits::AFD); }

std::string_view flow_units_keyword(FlowUnits units) noexcept { return unit_names[static_cast<std::size_t>(units)]; }

std::optional<std::string> Settings::option(std::string_view key) const {
    for (const auto &entry : options)
        if (iequals(entry.key, key))
            return entry.value;
    return std::nullopt;
}

void Settings::set_option(const std::string &key, const std::string &value) {
    for (auto &entry : options)
        if (entry.key == key) {
            entry.value = value;
            return;
        }
    options.push_back({key, value});
}

FlowUnits Settings::flow_units() const {
    const auto value = option("UNITS");
    for (std::size_t i = 0; value && i < unit_names.size(); ++i)
        if (iequals(unit_names[i], *value))
            return static_cast<FlowUnits>(i);
    return FlowUnits::GPM;
}

Option parse_option_line(const std::vector<std::string> &tokens) {
    for (const auto &key : option_keys()) {
        const bool two_words = key.keyword.find(' ') != std::string_view::npos;
        std::size_t used = 0;
        if (two_words && tokens.size() >= 2 && iequals(key.keyword, tokens[0] + " " + tokens[1]))
            used = 2;
        else if (!two_words && !tokens.empty() && iequals(key.keyword, tokens[0]))
            used = 1;
        if (used == 0)
            continue;
        const std::vector<std::string> value(tokens.begin() + static_cast<std::ptrdiff_t>(used), tokens.end());
        if (value.empty())
            throw ModelError(Status::MissingField, "no value for " + std::string(key.keyword));
        return {std::string(key.keyword), checked_value(key, value)};
    }
    throw ModelError(Status::UnknownKeyword, "'" + join(tokens, 0) + "' in [OPTIONS]");
}

const std::vector<std::string_view> &option_keywords() {
    static const std::vector<std::string_view> keywords = [] {
        std::vector<std::string_view> result;
        for (const auto &key : option_keys())
            result.push_back(key.keyword);
        return result;
    }();
    return keywords;
}

} // namespace pyqul::model
