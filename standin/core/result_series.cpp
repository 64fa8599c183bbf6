// result_series.cpp - time series of element attributes from the result store and the measured series.
#include "core/result_series.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/attributes.hpp"
#include "model/status.hpp"

namespace pyqul::standin {

namespace {

using model::AttrId;
using model::ElementType;
using model::ModelError;
using model::Status;
using solver::LinkQuantity;
using solver::NodeQuantity;

} // namespace

// No column means that no simulation stores this attribute for the element's family, and
// `attribute_applies` rejects an attribute of another kind of element; both cases are reported as
// AttributeNotApplicable.
SeriesSource source_of(const model::Network &network, model::ElementRef element, const model::AttributeInfo &attr) {
    const auto column = model::column_of(attr.id, element.family);
    if (!column || !model::attribute_applies(network, element, attr))
        throw ModelError(Status::AttributeNotApplicable, std::string(attr.name));
    return {element, *column, attr.id};
}

// The checks run from the outside in (type code, then element, then attribute name), so the first
// problem found is the one thrown.
SeriesSource find_source(const model::Network &network, int typelt, std::string_view id, std::string_view attr) {
    const auto type = model::element_type_from_code(typelt);
    if (!type)
        throw ModelError(Status::UnknownElementType, std::to_string(typelt));
    const auto element = model::find_element(network, *type, id);
    if (!element)
        throw ModelError(model::is_node_type(*type) ? Status::UnknownNode : Status::UnknownLink, std::string(id));
    const model::AttributeInfo *info = model::find_attribute(attr);
    if (!info)
        throw ModelError(Status::UnknownAttribute, std::string(attr));
    return source_of(network, *element, *info);
}

namespace {

// The stored values of a source, as a strided view over the store; empty without results.
solver::Series stored_series(const model::Project &project, const SeriesSource &source) noexcept {
    const solver::ResultStore &store = project.results.store;
    const bool node = source.column.family == ElementType::Node;
    const std::size_t elements = node ? store.nodes() : store.links();
    // An element whose position lies past the stored count, for example one added after the last
    // run, gives an empty series instead of reading outside the store.
    if (!project.results.available || source.element.pos >= elements)
        return {};
    return node ? store.node_series(static_cast<NodeQuantity>(source.column.quantity), source.element.pos)
                : store.link_series(static_cast<LinkQuantity>(source.column.quantity), source.element.pos);
}

} // namespace

std::vector<float> simulated_values(const model::Project &project, const SeriesSource &source) {
    const solver::Series series = stored_series(project, source);
    // The strided view is copied into a contiguous vector, so the values stay usable after the
    // store is replaced.
    std::vector<float> values(series.size());
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = series[k];
    return values;
}

int write_stored_series(const model::Project &project, const SeriesSource &source, int capacity, float *times,
                        float *values) noexcept {
    if (capacity <= 0 || times == nullptr || values == nullptr)
        return 0;
    const solver::Series series = stored_series(project, source);
    const auto stored_times = result_times(project);
    // The count is bounded by the element's series, whose length is the number of stored steps;
    // the time index therefore stays within `stored_times` as well.
    const std::size_t count = std::min(series.size(), static_cast<std::size_t>(capacity));
    for (std::size_t k = 0; k < count; ++k) {
        times[k] = static_cast<float>(stored_times[k]);
        values[k] = series[k];
    }
    return static_cast<int>(count);
}

std::vector<Point> simulated_series(const model::Project &project, const SeriesSource &source) {
    const std::vector<float> values = simulated_values(project, source);
    // The times come from the same store as the values, so index k pairs a step's time with that
    // step's value.
    const auto times = result_times(project);
    std::vector<Point> points(values.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        points[k] = {times[k], values[k]};
    return points;
}

std::span<const std::int64_t> result_times(const model::Project &project) noexcept {
    if (!project.results.available)
        return {};
    return project.results.store.times();
}

// Binary search requires `series` to be sorted by time, so for points (0 s, 10) and (3600 s, 20) a
// query at 900 s gives a share of 0.25 and the value 12.5.
std::optional<double> interpolate(std::span<const Point> series, double seconds) noexcept {
    // The first point at or after `seconds`.
    const auto after = std::lower_bound(series.begin(), series.end(), seconds, [](const Point &p, double t) {
        return static_cast<double>(p.seconds) < t;
    });
    if (after == series.end())
        return std::nullopt;
    // An exact hit returns the point's own value, so a query at the first time succeeds even
    // though no point lies before it.
    if (static_cast<double>(after->seconds) == seconds)
        return after->value;
    if (after == series.begin())
        return std::nullopt;
    const Point &a = *(after - 1);
    const double share = (seconds - static_cast<double>(a.seconds)) / static_cast<double>(after->seconds - a.seconds);
    return a.value + share * (after->value - a.value);
}

int write_series(std::span<const Point> series, float interval, int capacity, float *times, float *values) noexcept {
    if (capacity <= 0 || times == nullptr || values == nullptr || series.empty())
        return 0;
    // The negated test also sends a NaN interval to this branch, which copies the points as they
    // are.
    if (!(interval > 0.0f)) {
        const int count = static_cast<int>(std::min<std::size_t>(series.size(), static_cast<std::size_t>(capacity)));
        for (int k = 0; k < count; ++k) {
            times[k] = static_cast<float>(series[static_cast<std::size_t>(k)].seconds);
            values[k] = static_cast<float>(series[static_cast<std::size_t>(k)].value);
        }
        return count;
    }
    // Read every `interval` seconds from the first time; the span's end bounds the count.
    const double first = static_cast<double>(series.front().seconds);
    const double span = static_cast<double>(series.back().seconds) - first;
    // The number of reads covers the span from the first time to the last: a 7200 s span read
    // every 3000 s gives floor(2.4) + 1 = 3 reads, at 0, 3000 and 6000 s after the first time.
    const double steps = std::floor(span / interval) + 1.0;
    // The count is the smaller of the read count and `capacity`.
    const int count = steps < capacity ? static_cast<int>(steps) : capacity;
    for (int k = 0; k < count; ++k) {
        const double at = k == 0 ? first : first + static_cast<double>(k) * interval; // 0 x inf is NaN
        times[k] = static_cast<float>(at);
        // Clamping to the last time keeps rounding in `at` from stepping past the series end,
        // where interpolation would give nothing; any value that still cannot be interpolated is
        // written as 0.
        values[k] = static_cast<float>(interpolate(series, std::min(at, first + span)).value_or(0.0));
    }
    return count;
}

} // namespace pyqul::standin
