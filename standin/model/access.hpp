// access.hpp - reading and writing element attributes by element type, identifier or number.
#pragma once

#include "model/attributes.hpp"
#include "model/project.hpp"
#include "model/status.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pyqul::model {

// One node or link: its family (Node or Link) and its position in nodes() or links().
struct ElementRef {
    ElementType family = ElementType::Node;
    std::size_t pos = 0;

    bool operator==(const ElementRef &) const = default;
};

// The element of this identifier, if it belongs to `type`.
std::optional<ElementRef> find_element(const Network &network, ElementType type, std::string_view id);

// The element of a 1-based number within `type`.
std::optional<ElementRef> element_at(const Network &network, ElementType type, int number);

// Identifier of an element.
const std::string &element_id(const Network &network, ElementRef ref);

// True when the attribute applies to the element's kind.
bool attribute_applies(const Network &network, ElementRef ref, const AttributeInfo &attr);

// The values of attribute `attr` that a simulation keeps, for every element of `family` (Node
// or Link) in model order, at the step the present values come from (the loaded step, else the
// last); empty without results or for an attribute no simulation keeps.
std::span<const float> present_results(const Project &project, const AttributeInfo &attr, ElementType family) noexcept;

// Value of a numeric attribute (results read 0 while the project has none).
// Throws AttributeNotApplicable for a text attribute or one of another kind of element.
double read_number(const Project &project, ElementRef ref, const AttributeInfo &attr);

// Value of an attribute as text; numbers in their shortest exact form. Throws like read_number.
std::string read_text(const Project &project, ElementRef ref, const AttributeInfo &attr);

// Checks that `text` is a valid new value of the attribute for the element (a number for
// numeric attributes) without changing anything. Throws the reason otherwise.
void check_value(const Project &project, ElementRef ref, const AttributeInfo &attr, const std::string &text);

// Sets an attribute from text after check_value; clears the simulation results.
void write_value(Project &project, ElementRef ref, const AttributeInfo &attr, const std::string &text);

// Sets a numeric attribute after the same checks; clears the simulation results.
void write_number(Project &project, ElementRef ref, const AttributeInfo &attr, double value);

// Reads a numeric attribute of the element of a number within a type; `value` is
// untouched on failure. Never throws.
Status get_number(const Project &project, ElementType type, int number, int attr_index, double &value) noexcept;

// Sets a numeric attribute of the element of a number within a type. Never throws.
Status set_number(Project &project, ElementType type, int number, int attr_index, double value) noexcept;

} // namespace pyqul::model
