// element_values.hpp - counts, look-ups and attribute values of network elements, as the engine calls read them.
#pragma once

#include "model/element_types.hpp"
#include "model/project.hpp"
#include "model/status.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pyqul::standin {

// Number of elements of type code `typelt`; 0 for a code that names no type.
int element_count(const model::Project &project, int typelt) noexcept;

// Writes the number of element `id` within type code `typelt` to `number`, 0 when the type
// holds no such element (UnknownNode or UnknownLink) or the code names no type.
model::Status element_number(const model::Project &project, int typelt, std::string_view id, int &number) noexcept;

// The identifier of element `number` within type code `typelt`; empty when there is none.
std::string element_identifier(const model::Project &project, int typelt, int number) noexcept;

// Index of the attribute named `name` (keyword or long name, any case), 0 when there is none.
short attribute_index(std::string_view name) noexcept;

// Value of numeric attribute `attr` (a name) of element `id` within `type`: its value now, or
// its mean over the simulation when `mean`. 0 when the element or attribute is unknown, the
// attribute is a text or does not apply.
float value_by_id(const model::Project &project, model::ElementType type, std::string_view id, std::string_view attr,
                  bool mean) noexcept;

// Writes the value of numeric attribute index `attr` of element `number` within `type` to
// `value`, 0 on failure.
model::Status value_by_number(const model::Project &project, model::ElementType type, int number, int attr,
                              float &value) noexcept;

// Writes attribute `attr` (a name) of element `id`, or of element `number`, within type code
// `typelt` as text to `text`; numbers in their shortest exact form, "" on failure.
model::Status text_by_id(const model::Project &project, int typelt, std::string_view id, std::string_view attr,
                         std::string &text) noexcept;
model::Status text_by_number(const model::Project &project, int typelt, int number, std::string_view attr,
                             std::string &text) noexcept;

// Writes the node numbers (type 2, all nodes) of the start and end nodes of link `link`
// (type 1, all links) to `from` and `to`, 0 and 0 when there is no such link.
model::Status link_end_nodes(const model::Project &project, int link, int &from, int &to) noexcept;

// An attribute of one element over the simulation: its value now, its minimum and maximum with
// their times (seconds from time 0) and its mean.
struct ValueSummary {
    float value = 0.0f;
    float tmin = 0.0f;
    float vmin = 0.0f;
    float tmax = 0.0f;
    float vmax = 0.0f;
    float mean = 0.0f;
};

// Reads numeric attribute `attr` (a name) for the first `count` elements of type code `typelt`
// in element order into out[k] for element k + 1, while k is below both `count` and the number
// of elements; an element to which the attribute does not apply reads 0. Writes nothing when
// the type, the attribute or its kind is refused.
model::Status values_of_type(const model::Project &project, int typelt, std::string_view attr, int count,
                             float *out) noexcept;

// Summarises numeric attribute `attr` (a name) for the first `count` elements of type code
// `typelt` in element order, calling visit(k, summary) for element k + 1 while k is below both
// `count` and the number of elements. An element to which the attribute does not apply gives
// a summary of zeros. Visits nothing when the type, the attribute or its kind is refused.
model::Status summarize_type(const model::Project &project, int typelt, std::string_view attr, int count,
                             const std::function<void(std::size_t, const ValueSummary &)> &visit) noexcept;

} // namespace pyqul::standin
