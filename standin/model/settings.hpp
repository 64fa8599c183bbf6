// settings.hpp - simulation options, title, times and reference date of a model.
#pragma once

#include "model/quality.hpp"
#include "model/times.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

// Flow units of the [OPTIONS] UNITS keyword; the first five imply US customary units.
enum class FlowUnits { CFS, GPM, MGD, IMGD, AFD, LPS, LPM, MLD, CMH, CMD, CMS };

// True for the flow units that imply US customary units for the other quantities.
bool is_us_customary(FlowUnits units) noexcept;

// Keyword of flow units ("LPS", ...).
std::string_view flow_units_keyword(FlowUnits units) noexcept;

// One [OPTIONS] entry: its keyword in upper case (one or two words) and its value text.
struct Option {
    std::string key;
    std::string value;

    bool operator==(const Option &) const = default;
};

// A network-file section kept as its lines, written back unchanged: sections this
// model reads without interpreting them ([ENERGY], [REPORT], [LABELS], ...).
struct KeptSection {
    std::string name;
    std::vector<std::string> lines;

    bool operator==(const KeptSection &) const = default;
};

// Everything of a model that is not a network element.
struct Settings {
    std::vector<std::string> title;
    std::vector<Option> options; // in the order they were given
    Times times;
    std::optional<DateTime> reference_date;
    Reactions reactions;
    std::vector<KeptSection> kept_sections;

    // Value of an option, or nothing when it was never given.
    std::optional<std::string> option(std::string_view key) const;

    // Sets an option, replacing an earlier value of the same key.
    void set_option(const std::string &key, const std::string &value);

    // Flow units of the UNITS option (GPM, EPANET's default, when it was not given).
    FlowUnits flow_units() const;

    bool operator==(const Settings &) const = default;
};

// Parses one [OPTIONS] line into its canonical key and checked value, matching keywords as
// EPANET does (by prefix, any case); nothing for a line EPANET ignores (a keyword without
// value, or a retired keyword such as SEGMENTS). Throws on a bad line.
std::optional<Option> parse_option_line(const std::vector<std::string> &tokens);

// The [OPTIONS] keywords, in their dictionary order (code i + 1 is entry i).
const std::vector<std::string_view> &option_keywords();

} // namespace pyqul::model
