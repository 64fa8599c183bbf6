// settings.cpp - the [OPTIONS] keywords and their checks.
#include "model/settings.hpp"

#include "model/status.hpp"
#include "model/text.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace pyqul::model {

namespace {

// How the value of an option is checked.
enum class OptionKind { Number, NonNegative, Positive, Count, Accuracy, Choice, Word, Text, Quality, Ignored };

// One [OPTIONS] keyword. As EPANET's reader does, a line matches when its first word starts
// with `first` and, for two-word keywords, its second word starts with `second` (any case);
// `second` empty with two words means the second word is not checked. The value is the
// word after the keyword's words; a line without one is ignored, as EPANET ignores it.
struct OptionKey {
    std::string_view keyword; // canonical key, stored in Settings
    std::string_view first;
    std::string_view second;
    int words;
    OptionKind kind;
    std::span<const std::string_view> choices = {}; // Choice: canonical values, matched by prefix
};

constexpr std::string_view unit_names[] = {"CFS", "GPM", "MGD", "IMGD", "AFD", "LPS", "LPM", "MLD", "CMH", "CMD", "CMS"};
// EPANET reads the unit system SI as LPS.
constexpr std::string_view unit_choices[] = {"CFS", "GPM", "MGD", "IMGD", "AFD", "LPS", "LPM", "MLD", "CMH", "CMD", "CMS", "SI"};
constexpr std::string_view headloss_choices[] = {"H-W", "D-W", "C-M"};
constexpr std::string_view demand_model_choices[] = {"DDA", "PDA"};
constexpr std::string_view pressure_choices[] = {"PSI", "KPA", "METERS", "BAR", "FEET"};
constexpr std::string_view yes_no[] = {"YES", "NO"};

// The option keywords in dictionary order (new ones at the end, so codes stay), with how
// each is matched and checked. A keyword that shares its first word with another comes
// after it only when its own test is the narrower one.
const std::vector<OptionKey> &option_keys() {
    static const std::vector<OptionKey> keys{
        {"UNITS", "UNIT", "", 1, OptionKind::Choice, unit_choices},
        {"HEADLOSS", "HEADL", "", 1, OptionKind::Choice, headloss_choices},
        {"HYDRAULICS", "HYDR", "", 1, OptionKind::Text},
        {"QUALITY", "QUAL", "", 1, OptionKind::Quality},
        {"VISCOSITY", "VISC", "", 1, OptionKind::Positive},
        {"DIFFUSIVITY", "DIFF", "", 1, OptionKind::NonNegative},
        {"SPECIFIC GRAVITY", "SPEC", "", 2, OptionKind::Positive},
        {"TRIALS", "TRIA", "", 1, OptionKind::Count},
        {"ACCURACY", "ACCU", "", 1, OptionKind::Accuracy},
        {"UNBALANCED", "UNBA", "", 1, OptionKind::Text},
        {"PATTERN", "PATT", "", 1, OptionKind::Word},
        {"DEMAND MULTIPLIER", "DEMA", "", 2, OptionKind::Positive},
        {"EMITTER EXPONENT", "EMIT", "", 2, OptionKind::Positive},
        {"TOLERANCE", "TOLE", "", 1, OptionKind::NonNegative},
        {"MAP", "MAP", "", 1, OptionKind::Text},
        {"DEMAND MODEL", "DEMA", "MODEL", 2, OptionKind::Choice, demand_model_choices},
        {"MINIMUM PRESSURE", "MINI", "", 2, OptionKind::NonNegative},
        {"REQUIRED PRESSURE", "REQ", "", 2, OptionKind::NonNegative},
        {"PRESSURE EXPONENT", "PRESSURE", "EXP", 2, OptionKind::NonNegative},
        {"HEADERROR", "HEADERROR", "", 1, OptionKind::NonNegative},
        {"FLOWCHANGE", "FLOWCHANGE", "", 1, OptionKind::NonNegative},
        {"CHECKFREQ", "CHECKFREQ", "", 1, OptionKind::Count},
        {"MAXCHECK", "MAXCHECK", "", 1, OptionKind::Count},
        {"DAMPLIMIT", "DAMPLIMIT", "", 1, OptionKind::Number},
        {"PRESSURE", "PRESSURE", "", 1, OptionKind::Choice, pressure_choices},
        {"BACKFLOW ALLOWED", "BACK", "", 2, OptionKind::Choice, yes_no},
        {"HTOL", "HTOL", "", 1, OptionKind::Positive},
        {"QTOL", "QTOL", "", 1, OptionKind::Positive},
        {"RQTOL", "RQTOL", "", 1, OptionKind::Positive},
        {"VERIFY", "VERI", "", 1, OptionKind::Text},
        {"SEGMENTS", "SEGM", "", 1, OptionKind::Ignored},
    };
    return keys;
}

// The key whose words the line starts with. Keys with a checked second word are tried first.
const OptionKey *match_key(const std::vector<std::string> &tokens) {
    for (const bool checked_second : {true, false})
        for (const auto &key : option_keys()) {
            if (key.second.empty() == checked_second || !starts_with_keyword(tokens[0], key.first))
                continue;
            if (key.second.empty() || (tokens.size() > 1 && starts_with_keyword(tokens[1], key.second)))
                return &key;
        }
    return nullptr;
}

// Checks the value of an option and returns its stored text; `rest` is everything after the keyword.
std::string checked_value(const OptionKey &key, const std::vector<std::string> &rest) {
    const std::string &value = rest.front();
    const auto bad = [&]() { return ModelError(Status::BadValue, std::string(key.keyword) + " '" + join(rest, 0) + "'"); };
    switch (key.kind) {
    case OptionKind::Number: require_number(value, key.keyword); return value;
    case OptionKind::NonNegative:
        if (!(require_number(value, key.keyword) >= 0.0))
            throw bad();
        return value;
    case OptionKind::Positive:
        if (!(require_number(value, key.keyword) > 0.0))
            throw bad();
        return value;
    case OptionKind::Count: {
        // EPANET keeps the whole part of a count.
        const double number = require_number(value, key.keyword);
        if (!(number >= 1.0))
            throw bad();
        return format_number(std::trunc(number));
    }
    case OptionKind::Accuracy: {
        // EPANET holds the accuracy between 1e-5 and 0.1.
        const double number = require_number(value, key.keyword);
        if (!(number > 0.0))
            throw bad();
        return format_number(std::clamp(number, 1e-5, 1e-1));
    }
    case OptionKind::Choice:
        for (std::string_view choice : key.choices)
            if (starts_with_keyword(value, choice))
                return choice == "SI" ? "LPS" : std::string(choice);
        throw bad();
    case OptionKind::Word: return require_id(value);
    case OptionKind::Text: return join(rest, 0);
    case OptionKind::Quality: return format_quality_option(parse_quality_option(rest));
    case OptionKind::Ignored: return {};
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
    for (std::size_t i = 0; value && i < std::size(unit_names); ++i)
        if (iequals(unit_names[i], *value))
            return static_cast<FlowUnits>(i);
    return FlowUnits::GPM;
}

std::optional<Option> parse_option_line(const std::vector<std::string> &tokens) {
    const OptionKey *key = tokens.empty() ? nullptr : match_key(tokens);
    if (!key)
        throw ModelError(Status::UnknownKeyword, "'" + join(tokens, 0) + "'");
    const auto words = static_cast<std::size_t>(key->words);
    if (tokens.size() <= words || key->kind == OptionKind::Ignored)
        return std::nullopt;
    const std::vector<std::string> rest(tokens.begin() + static_cast<std::ptrdiff_t>(words), tokens.end());
    return Option{std::string(key->keyword), checked_value(*key, rest)};
}

const std::vector<std::string_view> &option_keywords() {
    static const std::vector<std::string_view> keywords = [] {
        std::vector<std::string_view> result;
        for (const auto &key : option_keys())
            if (key.kind != OptionKind::Ignored)
                result.push_back(key.keyword);
        return result;
    }();
    return keywords;
}

} // namespace pyqul::model
