// element_types.cpp - names and membership of the element type codes.
#include "model/element_types.hpp"

#include "model/text.hpp"

#include <array>

namespace pyqul::model {

namespace {

// Pairs an element type with its upper-case keyword; all three lookups below scan the one table.
struct TypeName {
    ElementType type;
    std::string_view keyword;
};

// Holds each of the eight codes once. Every code and keyword is unique, so the first match a scan
// finds is the only match, whatever the order.
constexpr std::array type_names{
    TypeName{ElementType::Link, "LINK"},         TypeName{ElementType::Node, "NODE"},
    TypeName{ElementType::Tank, "TANK"},         TypeName{ElementType::Reservoir, "RESERVOIR"},
    TypeName{ElementType::Junction, "JUNCTION"}, TypeName{ElementType::Pipe, "PIPE"},
    TypeName{ElementType::Pump, "PUMP"},         TypeName{ElementType::Valve, "VALVE"},
};

} // namespace

// Scans the table instead of casting the int, so a code outside 1..8, such as 0 or 9, gives
// nothing instead of an enum value with no name.
std::optional<ElementType> element_type_from_code(int code) noexcept {
    for (const auto &entry : type_names)
        if (static_cast<int>(entry.type) == code)
            return entry.type;
    return std::nullopt;
}

std::optional<ElementType> element_type_from_keyword(std::string_view keyword) noexcept {
    for (const auto &entry : type_names)
        if (iequals(entry.keyword, keyword))
            return entry.type;
    return std::nullopt;
}

std::string_view element_type_keyword(ElementType type) noexcept {
    for (const auto &entry : type_names)
        if (entry.type == type)
            return entry.keyword;
    // Reached only for a value outside the enumerators, for example one cast from an unchecked
    // int; the result is then an empty view.
    return {};
}

bool is_node_type(ElementType type) noexcept {
    return type == ElementType::Node || type == ElementType::Tank || type == ElementType::Reservoir ||
           type == ElementType::Junction;
}

bool type_holds(ElementType type, NodeKind kind) noexcept {
    // A kind has the same number as its narrowest type, so NodeKind::Tank (3) matches
    // ElementType::Tank (3), and Node holds every kind. Link (1) and the link types (6 to 8) never
    // match a node kind (3 to 5).
    return type == ElementType::Node || static_cast<int>(type) == static_cast<int>(kind);
}

bool type_holds(ElementType type, LinkKind kind) noexcept {
    return type == ElementType::Link || static_cast<int>(type) == static_cast<int>(kind);
}

} // namespace pyqul::model
