// result_columns.cpp - where the result store keeps each result attribute of a node or link.
#include "model/result_columns.hpp"

#include "solver/results.hpp"

namespace pyqul::model {

namespace {

using solver::LinkQuantity;
using solver::NodeQuantity;

// The quantity number is the enum's underlying value, so a column's position follows the order of
// solver::NodeQuantity or solver::LinkQuantity.
constexpr Column node_column(NodeQuantity q) { return {ElementType::Node, static_cast<std::size_t>(q)}; }
constexpr Column link_column(LinkQuantity q) { return {ElementType::Link, static_cast<std::size_t>(q)}; }

} // namespace

// The Node family is tested first and every other family goes to the link switch; an attribute
// with no column in the chosen family, such as Flow for a node or Head for a link, gives nothing.
std::optional<Column> column_of(AttrId id, ElementType family) noexcept {
    if (family == ElementType::Node) {
        switch (id) {
        case AttrId::Demand: return node_column(NodeQuantity::Demand);
        case AttrId::Head: return node_column(NodeQuantity::Head);
        case AttrId::Pressure: return node_column(NodeQuantity::Pressure);
        case AttrId::Quality: return node_column(NodeQuantity::Quality);
        case AttrId::Level: return node_column(NodeQuantity::Level);
        case AttrId::Volume: return node_column(NodeQuantity::Volume);
        default: return std::nullopt;
        }
    }
    switch (id) {
    case AttrId::Flow: return link_column(LinkQuantity::Flow);
    case AttrId::Velocity: return link_column(LinkQuantity::Velocity);
    case AttrId::Headloss: return link_column(LinkQuantity::HeadLoss);
    case AttrId::Status: return link_column(LinkQuantity::Status);
    case AttrId::Setting:
    // Speed shares the Setting column, so a pump's speed is read from the same stored quantity as
    // another link's setting.
    case AttrId::Speed: return link_column(LinkQuantity::Setting);
    case AttrId::Quality: return link_column(LinkQuantity::Quality);
    default: return std::nullopt;
    }
}

} // namespace pyqul::model
