// result_columns.hpp - where the result store keeps each result attribute of a node or link.
#pragma once

#include <cstddef>
#include <optional>

#include "model/attributes.hpp"
#include "model/element_types.hpp"

namespace pyqul::model {

// A column of the result store: the family of its elements and its quantity.
struct Column {
    ElementType family = ElementType::Node; // Node or Link
    std::size_t quantity = 0;               // a solver::NodeQuantity or solver::LinkQuantity
};

// The column that keeps attribute `id` for elements of `family`: the result attributes, and
// the link status and setting (pump speed) that a simulation changes. Nothing for the others.
std::optional<Column> column_of(AttrId id, ElementType family) noexcept;

} // namespace pyqul::model
