// statistics.cpp - quantiles and threshold durations over the simulated series of many elements.
#include "core/statistics.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/attributes.hpp"
#include "model/text.hpp"

namespace pyqul::standin {

namespace {

using model::ModelError;
using model::Status;

const model::AttributeInfo &require_attribute(std::string_view name) {
    const model::AttributeInfo *info = model::find_attribute(name);
    if (!info)
        throw ModelError(Status::UnknownAttribute, std::string(name));
    return *info;
}

// The source of one row, or nothing when the attribute does not apply to its element.
std::optional<SeriesSource> row_source(const model::Network &network, std::optional<model::ElementRef> element,
                                       const model::AttributeInfo &attr) {
    // An element that could not be found gives a row with no source.
    if (!element)
        return std::nullopt;
    try {
        return source_of(network, *element, attr);
    } catch (const ModelError &) {
        return std::nullopt;
    }
}

// Calls fill(i, values) for every row whose source has a series; BadElementNumber when a row has no source.
template <class Fill>
Status for_each_series(const model::Project &project, std::span<const std::optional<SeriesSource>> sources, Fill fill) {
    Status status = Status::Ok;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i]) {
            // The loop goes on past a row with no source, so the other rows are still filled and
            // the call returns BadElementNumber at the end.
            status = Status::BadElementNumber;
            continue;
        }
        const std::vector<float> values = simulated_values(project, *sources[i]);
        // Without results the values are empty: the row is skipped and the status does not change.
        if (!values.empty())
            fill(i, values);
    }
    return status;
}

} // namespace

std::optional<double> percentile(std::span<const float> sorted, float level) noexcept {
    // The negated range test also rejects a NaN level.
    if (sorted.empty() || !(level >= 0.0f && level <= 100.0f))
        return std::nullopt;
    // For sorted values 10, 20, 30, 40 at level 50, the rank is 3 × 0.5 = 1.5, which lies halfway
    // between 20 and 30 and gives 25. At level 100 the rank is 3, and `above` is clamped to the
    // last index.
    const double rank = static_cast<double>(sorted.size() - 1) * (static_cast<double>(level) / 100.0);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double share = rank - static_cast<double>(below);
    const double a = sorted[below];
    const double b = sorted[above];
    return a + share * (b - a);
}

std::optional<Comparison> parse_comparison(std::string_view op) noexcept {
    struct Name {
        std::string_view symbol, word, other;
        Comparison comparison;
    };
    // Symbols must match exactly, while words match in any case; "==" and "!=" are the second
    // spellings of Equal and NotEqual.
    static constexpr Name names[] = {
        {"<", "LT", "<", Comparison::Less},           {"<=", "LE", "<=", Comparison::LessEqual},
        {">", "GT", ">", Comparison::Greater},        {">=", "GE", ">=", Comparison::GreaterEqual},
        {"=", "EQ", "==", Comparison::Equal},         {"<>", "NE", "!=", Comparison::NotEqual},
    };
    const std::string_view text = model::trim(op);
    for (const Name &name : names)
        if (text == name.symbol || text == name.other || model::iequals(text, name.word))
            return name.comparison;
    return std::nullopt;
}

bool holds(Comparison comparison, float value, float threshold) noexcept {
    switch (comparison) {
    case Comparison::Less: return value < threshold;
    case Comparison::LessEqual: return value <= threshold;
    case Comparison::Greater: return value > threshold;
    case Comparison::GreaterEqual: return value >= threshold;
    // Equal and NotEqual compare floats exactly, with no tolerance.
    case Comparison::Equal: return value == threshold;
    case Comparison::NotEqual: return value != threshold;
    }
    // This line is reached only by a value outside the enumerators.
    return false;
}

double cumulated_duration(std::span<const std::int64_t> times, std::span<const float> values, Comparison comparison,
                          float threshold) noexcept {
    double seconds = 0.0;
    const std::size_t steps = std::min(times.size(), values.size());
    // Each step that holds adds the time up to the next step: for times 0, 3600 and 7200 s, values
    // 5, 12 and 3, and the test > 10, only the middle step counts, giving 3600 s. A series longer
    // than the times is cut to their length.
    for (std::size_t k = 0; k + 1 < steps; ++k)
        if (holds(comparison, values[k], threshold))
            seconds += static_cast<double>(times[k + 1] - times[k]);
    return seconds;
}

std::vector<std::optional<SeriesSource>> sources_by_number(const model::Network &network, int typelt,
                                                           std::string_view attr, std::span<const int> numbers) {
    // The type code and the attribute are checked once, before any row, so a bad type or name
    // throws without building partial rows.
    const auto type = model::element_type_from_code(typelt);
    if (!type)
        throw ModelError(Status::UnknownElementType, std::to_string(typelt));
    const model::AttributeInfo &info = require_attribute(attr);
    std::vector<std::optional<SeriesSource>> sources;
    sources.reserve(numbers.size());
    for (const int number : numbers)
        sources.push_back(row_source(network, model::element_at(network, *type, number), info));
    return sources;
}

std::vector<std::optional<SeriesSource>> sources_of_selection(const model::Network &network,
                                                              std::string_view selection, std::string_view attr,
                                                              std::size_t rows) {
    const model::Selection *found = network.selections.get(selection);
    if (!found)
        throw ModelError(Status::UnknownSelection, std::string(selection));
    const model::AttributeInfo &info = require_attribute(attr);
    // Rows beyond the selection's members stay empty, and writing the table then returns
    // BadElementNumber for them.
    std::vector<std::optional<SeriesSource>> sources(rows);
    for (std::size_t i = 0; i < std::min(rows, found->members.size()); ++i)
        sources[i] = row_source(network, model::find_element(network, found->type, found->members[i]), info);
    return sources;
}

Status write_quantiles(const model::Project &project, std::span<const std::optional<SeriesSource>> sources,
                       std::span<const float> levels, float *table) {
    const std::size_t rows = sources.size();
    // The lambda takes its values by copy so it can sort them in place. Cells are column-major:
    // with 3 rows, row 1 at level 2 goes to index 1 + 2 × 3 = 7.
    return for_each_series(project, sources, [&](std::size_t i, std::vector<float> values) {
        std::sort(values.begin(), values.end());
        for (std::size_t j = 0; j < levels.size(); ++j)
            if (const auto value = percentile(values, levels[j]))
                table[i + j * rows] = static_cast<float>(*value);
    });
}

Status write_durations(const model::Project &project, std::span<const std::optional<SeriesSource>> sources,
                       Comparison comparison, float threshold, float *table) {
    // The stored times are fetched once and shared by every row.
    const auto times = result_times(project);
    return for_each_series(project, sources, [&](std::size_t i, const std::vector<float> &values) {
        table[i] = static_cast<float>(cumulated_duration(times, values, comparison, threshold));
    });
}

} // namespace pyqul::standin
