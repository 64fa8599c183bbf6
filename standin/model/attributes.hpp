// attributes.hpp - the attribute vocabulary: keywords, long names, indices, units and where each applies.
#pragma once

#include "model/element_types.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace pyqul::model {

enum class FlowUnits;

// Attribute indices (1-based, stable): the numbers GetIndexAttr answers.
enum class AttrId : short {
    Elevation = 1,
    BaseDemand,
    Demand,
    Head,
    Pressure,
    X,
    Y,
    Emitter,
    InitQuality,
    Quality,
    InitLevel,
    MinLevel,
    MaxLevel,
    TankDiameter,
    MinVolume,
    Level,
    Volume,
    Length,
    Diameter,
    Roughness,
    MinorLoss,
    Status,
    CheckValve,
    Setting,
    Speed,
    Power,
    Flow,
    Velocity,
    Headloss,
    LinkKind,
    NodeKind,
    Identifier,
    Kind,
    FromNode,
    ToNode,
    ValveType,
    Pattern,
    Curve,
    Tag,
    Zone,
};

// The physical quantity of an attribute, which decides its unit.
enum class Quantity { None, Length, Diameter, Flow, Pressure, Velocity, Volume, Power, Concentration };

// Number or text value.
enum class ValueKind { Number, Text };

// Input attributes are read and set; results are computed by a simulation (0 until one
// exists); derived attributes describe the model and are read only.
enum class Access { Input, Result, Derived };

// Element kinds an attribute applies to, as bits.
enum ApplyBits : unsigned {
    OnJunction = 1u << 0,
    OnTank = 1u << 1,
    OnReservoir = 1u << 2,
    OnPipe = 1u << 3,
    OnPump = 1u << 4,
    OnValve = 1u << 5,
    OnNodes = OnJunction | OnTank | OnReservoir,
    OnLinks = OnPipe | OnPump | OnValve,
};

// One row of the attribute table.
struct AttributeInfo {
    AttrId id;
    std::string_view keyword; // at most 2 characters
    std::string_view name;    // long name, at most 24 characters
    Quantity quantity;
    ValueKind value;
    Access access;
    unsigned applies; // ApplyBits
};

// A unit: its name and the factor that turns a value in it into SI units
// (value in SI = value x to_si).
struct Unit {
    std::string_view name;
    double to_si;
};

// Every attribute, in index order (row i has index i + 1).
std::span<const AttributeInfo> attribute_table() noexcept;

// The attribute of an index, or null when no attribute has it.
const AttributeInfo *attribute_by_index(int index) noexcept;

// The attribute named by its keyword or its long name (any case, blanks around ignored), or null.
const AttributeInfo *find_attribute(std::string_view name) noexcept;

// True when the attribute applies to elements of this kind.
bool applies_to(const AttributeInfo &attr, NodeKind kind) noexcept;
bool applies_to(const AttributeInfo &attr, LinkKind kind) noexcept;

// True when the attribute applies to at least one kind of element in `type`.
bool applies_to_type(const AttributeInfo &attr, ElementType type) noexcept;

// True when the attribute applies to every kind of element in `type`.
bool applies_to_all_of_type(const AttributeInfo &attr, ElementType type) noexcept;

// The unit of a quantity in the unit system that the flow units imply (US or SI).
Unit unit_of(Quantity quantity, FlowUnits flow_units) noexcept;

} // namespace pyqul::model
