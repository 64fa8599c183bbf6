// statistics.hpp - quantiles and threshold durations over the simulated series of many elements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/result_series.hpp"
#include "model/project.hpp"
#include "model/status.hpp"

namespace pyqul::standin {

// The `level` percentile (0 to 100) of `sorted` values (in increasing order), interpolated
// linearly between the two nearest ranks as NumPy's default method does. Nothing for an empty
// series or a level outside 0 to 100.
std::optional<double> percentile(std::span<const float> sorted, float level) noexcept;

// A comparison of a value with a threshold.
enum class Comparison { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

// The comparison named `op`: < <= > >= = == <> != or LT LE GT GE EQ NE (any case, blanks
// around ignored); nothing for another text.
std::optional<Comparison> parse_comparison(std::string_view op) noexcept;

bool holds(Comparison comparison, float value, float threshold) noexcept;

// Seconds during which `values` (one per time of `times`) satisfy the comparison: a value
// holds from its step to the next, so the last step adds nothing.
double cumulated_duration(std::span<const std::int64_t> times, std::span<const float> values, Comparison comparison,
                          float threshold) noexcept;

// The series sources of rows: the elements of the given numbers within type code `typelt`, or
// the first `rows` members of selection `selection`. A row whose element is unknown, whose
// attribute does not apply to it, or past the selection's members, has no source. Throws
// ModelError for an unknown type, attribute or selection.
std::vector<std::optional<SeriesSource>> sources_by_number(const model::Network &network, int typelt,
                                                           std::string_view attr, std::span<const int> numbers);
std::vector<std::optional<SeriesSource>> sources_of_selection(const model::Network &network,
                                                              std::string_view selection, std::string_view attr,
                                                              std::size_t rows);

// Writes the percentiles `levels` of each row's series into the column-major table `table` of
// sources.size() rows (row i, level j at i + j * rows). Rows without a source or a series, and
// levels outside 0 to 100, are left as they are. Returns Ok, or BadElementNumber when a row had no source.
model::Status write_quantiles(const model::Project &project, std::span<const std::optional<SeriesSource>> sources,
                              std::span<const float> levels, float *table);

// Writes the cumulated duration of each row's series into `table`, as write_quantiles does.
model::Status write_durations(const model::Project &project, std::span<const std::optional<SeriesSource>> sources,
                              Comparison comparison, float threshold, float *table);

} // namespace pyqul::standin
