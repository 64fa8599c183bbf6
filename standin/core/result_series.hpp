// result_series.hpp - time series of element attributes from the result store and the measured series.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/access.hpp"
#include "model/status.hpp"
#include "model/project.hpp"
#include "model/result_columns.hpp"
#include "solver/results.hpp"

namespace pyqul::standin {

// One point of a series: seconds from the model's time 0 and a value in the attribute's unit.
using Point = model::Measurement;

// An element attribute whose values a simulation keeps.
struct SeriesSource {
    model::ElementRef element;
    model::Column column;
    model::AttrId attribute = model::AttrId::Pressure;
};

// The source of attribute `attr` (keyword or long name) of element `id` within type code
// `typelt`. Throws ModelError: UnknownElementType, UnknownNode or UnknownLink, UnknownAttribute,
// AttributeNotApplicable (an attribute of another kind of element, or one no simulation keeps).
SeriesSource find_source(const model::Network &network, int typelt, std::string_view id, std::string_view attr);

// The same for an element already found and an attribute given by its record.
SeriesSource source_of(const model::Network &network, model::ElementRef element, const model::AttributeInfo &attr);

// The values of a source at every stored step; empty while the project holds no results (or
// results that do not cover the element).
std::vector<float> simulated_values(const model::Project &project, const SeriesSource &source);

// Writes at most `capacity` stored points of a source into `times` and `values`, straight from
// the store; returns the number written (0 without results).
int write_stored_series(const model::Project &project, const SeriesSource &source, int capacity, float *times,
                        float *values) noexcept;

// The simulated series of a source as points.
std::vector<Point> simulated_series(const model::Project &project, const SeriesSource &source);

// The times of the stored steps, in seconds; empty while the project holds no results.
std::span<const std::int64_t> result_times(const model::Project &project) noexcept;

// The value of a series at `seconds` by linear interpolation between its points; nothing
// outside the span of the series.
std::optional<double> interpolate(std::span<const Point> series, double seconds) noexcept;

// Writes at most `capacity` points of `series` into `times` and `values`: the points
// themselves, or, for an `interval` above 0, the series read every `interval` seconds from its
// first time to its last (an infinite interval reads the first time only). Returns the number
// of points written.
int write_series(std::span<const Point> series, float interval, int capacity, float *times, float *values) noexcept;

// What a series call returns: the number of points `write()` wrote, or minus the status when
// it failed (it then wrote nothing).
template <class Write> int points_or_failure(Write &&write) noexcept {
    int written = 0;
    const model::Outcome outcome = model::guarded([&] { written = write(); });
    return outcome.status == model::Status::Ok ? written : -static_cast<int>(outcome.status);
}

} // namespace pyqul::standin
