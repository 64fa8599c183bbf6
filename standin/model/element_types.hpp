// element_types.hpp - the element type codes through which scripts name families of elements.
#pragma once

#include <optional>
#include <string_view>

namespace pyqul::model {

// Element type codes (typelt). 1 designates all links, as the binding assumes;
// the others are this engine's, stable, and documented in docs/model.md.
// Element numbers are 1-based within each type, in model order.
enum class ElementType : int {
    Link = 1,      // every link: pipes, pumps and valves
    Node = 2,      // every node: junctions, tanks and reservoirs
    Tank = 3,      // storage tanks
    Reservoir = 4, // fixed-head reservoirs
    Junction = 5,  // junctions
    Pipe = 6,      // pipes
    Pump = 7,      // pumps
    Valve = 8,     // valves
};

// The kinds of node and link an element can be; a kind is also the narrowest type holding it.
enum class NodeKind : int { Junction = 5, Tank = 3, Reservoir = 4 };
enum class LinkKind : int { Pipe = 6, Pump = 7, Valve = 8 };

// The element type of a type code, or nothing for a code that names no type.
std::optional<ElementType> element_type_from_code(int code) noexcept;

// The element type named by a keyword (LINK, NODE, TANK, RESERVOIR, JUNCTION, PIPE, PUMP, VALVE; any case).
std::optional<ElementType> element_type_from_keyword(std::string_view keyword) noexcept;

// The keyword of an element type, in upper case.
std::string_view element_type_keyword(ElementType type) noexcept;

// True for the types whose elements are nodes.
bool is_node_type(ElementType type) noexcept;

// True when an element of this node kind belongs to `type`.
bool type_holds(ElementType type, NodeKind kind) noexcept;

// True when an element of this link kind belongs to `type`.
bool type_holds(ElementType type, LinkKind kind) noexcept;

} // namespace pyqul::model
