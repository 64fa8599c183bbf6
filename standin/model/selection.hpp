// selection.hpp - choosing elements by criteria on their attributes.
#pragma once

#include "model/attributes.hpp"
#include "model/project.hpp"

#include <string>
#include <vector>

namespace pyqul::model {

enum class Comparison { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

// One test "attribute comparison value"; text attributes accept only = and <>.
struct Criterion {
    const AttributeInfo *attr = nullptr;
    Comparison op = Comparison::Equal;
    std::string text;    // the value as given
    double number = 0.0; // the value, for numeric attributes
};

// Parses "attr op value [AND attr op value]..." from tokens[first] on. Throws on a bad criterion.
std::vector<Criterion> parse_criteria(const std::vector<std::string> &tokens, std::size_t first);

// Identifiers of the elements of `type`, in element order, that meet every criterion.
// An element to which a criterion's attribute does not apply does not meet it.
std::vector<std::string> select_elements(const Project &project, ElementType type,
                                         const std::vector<Criterion> &criteria);

// Element numbers of a selection's members within its type, in member order; a member that no
// longer names an element of that type is left out.
std::vector<int> selection_numbers(const Network &network, const Selection &selection);

} // namespace pyqul::model
