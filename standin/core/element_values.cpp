// element_values.cpp - counts, look-ups and attribute values of network elements, as the engine calls read them.
#include "core/element_values.hpp"

#include "model/access.hpp"
#include "model/attributes.hpp"
#include "core/result_series.hpp"
#include "model/result_columns.hpp"

#include <algorithm>
#include <climits>
#include <optional>
#include <span>

namespace pyqul::standin {

namespace {

using model::ModelError;
using model::Status;

// Details of these errors never reach a script (the calls return bare statuses), so they stay short.
model::ElementType require_type(int typelt) {
    // Each require_* helper turns a failed look-up into a thrown ModelError; `guarded` below turns
    // that into the returned status.
    const auto type = model::element_type_from_code(typelt);
    if (!type)
        throw ModelError(Status::UnknownElementType, std::to_string(typelt));
    return *type;
}

const model::AttributeInfo &require_attribute(std::string_view name) {
    const model::AttributeInfo *attr = model::find_attribute(name);
    if (!attr)
        throw ModelError(Status::UnknownAttribute, "");
    return *attr;
}

model::ElementRef require_element(const model::Network &network, model::ElementType type, std::string_view id) {
    const auto ref = model::find_element(network, type, id);
    if (!ref)
        throw ModelError(model::is_node_type(type) ? Status::UnknownNode : Status::UnknownLink, "");
    return *ref;
}

model::ElementRef require_number(const model::Network &network, model::ElementType type, int number) {
    const auto ref = model::element_at(network, type, number);
    if (!ref)
        throw ModelError(Status::BadElementNumber, std::to_string(number));
    return *ref;
}

// The summary of an attribute of one element over the stored steps of the results: the first
// minimum and maximum with their times, and the mean with each value holding until the next
// step (the plain mean when all steps share one time). An attribute that no simulation keeps,
// or a project without results, keeps its present value throughout, its extremes at time 0.
ValueSummary summarize(const model::Project &project, model::ElementRef ref, const model::AttributeInfo &attr) {
    // The present value is read first. It is both the summary's `value` and the fallback series
    // when nothing was simulated.
    const auto value = static_cast<float>(model::read_number(project, ref, attr));
    const auto column = model::column_of(attr.id, ref.family);
    // An attribute with no result column for this element's family gets an empty series and takes
    // the fallback.
    const std::vector<float> series = column ? simulated_values(project, {ref, *column, attr.id}) : std::vector<float>{};
    // The fallback places both extremes at time 0 and uses the present value for every statistic.
    if (series.empty())
        return {value, 0.0f, value, 0.0f, value, value};
    const auto times = result_times(project);
    std::size_t low = 0, high = 0;
    double weighted = 0.0, plain = 0.0;
    for (std::size_t k = 0; k < series.size(); ++k) {
        // Strict comparisons keep the first step on ties, so a repeated minimum reports its
        // earliest time.
        if (series[k] < series[low]) low = k;
        if (series[k] > series[high]) high = k;
        plain += series[k];
        if (k + 1 < series.size())
            weighted += static_cast<double>(series[k]) * static_cast<double>(times[k + 1] - times[k]);
    }
    const auto span = static_cast<double>(times.back() - times.front());
    // A zero span (one step, or every step at one time) falls back to the plain mean.
    const double mean = span > 0.0 ? weighted / span : plain / static_cast<double>(series.size());
    return {value, static_cast<float>(times[low]), series[low], static_cast<float>(times[high]), series[high],
            static_cast<float>(mean)};
}

} // namespace

int element_count(const model::Project &project, int typelt) noexcept {
    const auto type = model::element_type_from_code(typelt);
    if (!type)
        return 0;
    // An unknown type code counts 0, and a count that does not fit an int is clamped to INT_MAX.
    return static_cast<int>(std::min<std::size_t>(project.network.count(*type), INT_MAX));
}

model::Status element_number(const model::Project &project, int typelt, std::string_view id, int &number) noexcept {
    // `number` is reset first, so every failure leaves 0.
    number = 0;
    return model::guarded([&] {
               const model::ElementType type = require_type(typelt);
               number = project.network.number(type, id);
               // A number of 0 means the id was not found. It becomes UnknownNode or UnknownLink,
               // depending on whether the type is a node type.
               if (number == 0)
                   throw ModelError(model::is_node_type(type) ? Status::UnknownNode : Status::UnknownLink, "");
           })
        .status;
}

std::string element_identifier(const model::Project &project, int typelt, int number) noexcept {
    std::string id;
    // The status is discarded. Any failure returns the empty string, which is indistinguishable
    // from an element with an empty id.
    model::guarded([&] {
        const model::ElementType type = require_type(typelt);
        id = model::element_id(project.network, require_number(project.network, type, number));
    });
    return id;
}

short attribute_index(std::string_view name) noexcept {
    const model::AttributeInfo *attr = model::find_attribute(name);
    // An unknown attribute name gives index 0.
    return attr ? static_cast<short>(attr->id) : short{0};
}

float value_by_id(const model::Project &project, model::ElementType type, std::string_view id, std::string_view attr,
                  bool mean) noexcept {
    float value = 0.0f;
    model::guarded([&] {
        const model::AttributeInfo &info = require_attribute(attr);
        const ValueSummary summary = summarize(project, require_element(project.network, type, id), info);
        // `mean` selects the time-weighted mean over the results instead of the present value. Any
        // failure leaves 0, which is indistinguishable from a true 0.
        value = mean ? summary.mean : summary.value;
    });
    return value;
}

model::Status value_by_number(const model::Project &project, model::ElementType type, int number, int attr,
                              float &value) noexcept {
    double read = 0.0;
    const Status status = model::get_number(project, type, number, attr, read);
    // On a failed status the output is forced to 0, never to a partial read.
    value = status == Status::Ok ? static_cast<float>(read) : 0.0f;
    return status;
}

model::Status text_by_id(const model::Project &project, int typelt, std::string_view id, std::string_view attr,
                         std::string &text) noexcept {
    // Clearing first means every failure returns empty text.
    text.clear();
    return model::guarded([&] {
               const model::ElementType type = require_type(typelt);
               const model::AttributeInfo &info = require_attribute(attr);
               text = model::read_text(project, require_element(project.network, type, id), info);
           })
        .status;
}

model::Status text_by_number(const model::Project &project, int typelt, int number, std::string_view attr,
                             std::string &text) noexcept {
    text.clear();
    return model::guarded([&] {
               const model::ElementType type = require_type(typelt);
               const model::AttributeInfo &info = require_attribute(attr);
               text = model::read_text(project, require_number(project.network, type, number), info);
           })
        .status;
}

model::Status link_end_nodes(const model::Project &project, int link, int &from, int &to) noexcept {
    from = to = 0;
    return model::guarded([&] {
               const model::Network &network = project.network;
               const model::ElementRef ref = require_number(network, model::ElementType::Link, link);
               const model::Link &item = network.links()[ref.pos];
               // Links store their end nodes as ids, which are translated to node numbers here.
               from = network.number(model::ElementType::Node, item.from);
               to = network.number(model::ElementType::Node, item.to);
           })
        .status;
}

namespace {

// The element type and numeric attribute of a read over every element of a type, and the
// number of elements it reads. Throws when the type, the attribute or its kind is refused.
struct TypeRead {
    model::ElementType type;
    // A reference to the attribute table entry that `find_attribute` returned.
    const model::AttributeInfo &info;
    std::size_t last;
};

TypeRead type_read(const model::Network &network, int typelt, std::string_view attr, int count) {
    const model::ElementType type = require_type(typelt);
    const model::AttributeInfo &info = require_attribute(attr);
    // Only numeric attributes that apply to the type at all are accepted. A text attribute, or one
    // of another type, throws AttributeNotApplicable.
    if (info.value != model::ValueKind::Number || !model::applies_to_type(info, type))
        throw ModelError(Status::AttributeNotApplicable, std::string(info.name));
    // `last` is the smaller of the type's element count and `count` clamped at 0. With 5 pipes, a
    // count of 8 reads 5, and a count of -3 reads none.
    return {type, info, std::min(network.count(type), static_cast<std::size_t>(std::max(count, 0)))};
}

} // namespace

model::Status values_of_type(const model::Project &project, int typelt, std::string_view attr, int count,
                             float *out) noexcept {
    return model::guarded([&] {
               const model::Network &network = project.network;
               const auto [type, info, last] = type_read(network, typelt, attr, count);
               // Result attributes are read from the present step's column, which is indexed by
               // position within the family.
               if (info.access == model::Access::Result) {
                   // Results come straight from the present step's column.
                   const auto present = model::present_results(project, info, model::family_of(type));
                   // The column can be copied directly only when the type is a whole family, the
                   // attribute applies to every element of it, and the column holds at least
                   // `last` values.
                   if (type == model::family_of(type) && model::applies_to_all_of_type(info, type) &&
                       last <= present.size()) {
                       std::copy_n(present.begin(), last, out); // the whole family, in model order
                       return;
                   }
                   for (std::size_t k = 0; k < last; ++k) {
                       // Element numbers are 1-based, so `out[k]` belongs to element k + 1. A
                       // throw here ends the loop, but slots already written keep their values.
                       const model::ElementRef ref = require_number(network, type, static_cast<int>(k + 1));
                       // An element gets 0 when its position lies past the column or when the
                       // attribute does not apply to it.
                       out[k] = ref.pos < present.size() && model::attribute_applies(network, ref, info)
                                    ? present[ref.pos]
                                    : 0.0f;
                   }
                   return;
               }
               // Other attributes are read from the model one element at a time, with 0 where the
               // attribute does not apply.
               for (std::size_t k = 0; k < last; ++k) {
                   const model::ElementRef ref = require_number(network, type, static_cast<int>(k + 1));
                   out[k] = model::attribute_applies(network, ref, info)
                                ? static_cast<float>(model::read_number(project, ref, info))
                                : 0.0f;
               }
           })
        .status;
}

model::Status summarize_type(const model::Project &project, int typelt, std::string_view attr, int count,
                             const std::function<void(std::size_t, const ValueSummary &)> &visit) noexcept {
    return model::guarded([&] {
               const model::Network &network = project.network;
               const auto [type, info, last] = type_read(network, typelt, attr, count);
               for (std::size_t k = 0; k < last; ++k) {
                   const model::ElementRef ref = require_number(network, type, static_cast<int>(k + 1));
                   // `visit` is called once per k, from 0 up to `last` - 1. Elements to which the
                   // attribute does not apply receive a default-built ValueSummary without any
                   // reading.
                   visit(k, model::attribute_applies(network, ref, info) ? summarize(project, ref, info)
                                                                           : ValueSummary{});
               }
           })
        .status;
}

} // namespace pyqul::standin
