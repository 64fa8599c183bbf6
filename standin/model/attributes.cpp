// attributes.cpp - the one attribute table and the units of its quantities.
#include "model/attributes.hpp"

#include "model/settings.hpp"
#include "model/text.hpp"

#include <array>

namespace pyqul::model {

namespace {

using I = AttrId;
using Q = Quantity;
using V = ValueKind;
using A = Access;

// These masks are for attributes that only storage nodes carry: tank_only for tank geometry and
// volume, and storage for LEVEL, which reservoirs also report.
constexpr unsigned tank_only = OnTank;
constexpr unsigned storage = OnTank | OnReservoir;

// The attribute vocabulary. Row order is index order; keywords and long names are unique.
constexpr std::array table{
    AttributeInfo{I::Elevation, "Z", "ELEVATION", Q::Length, V::Number, A::Input, OnNodes},
    AttributeInfo{I::BaseDemand, "BD", "BASE_DEMAND", Q::Flow, V::Number, A::Input, OnJunction},
    AttributeInfo{I::Demand, "D", "DEMAND", Q::Flow, V::Number, A::Result, OnNodes},
    AttributeInfo{I::Head, "H", "HEAD", Q::Length, V::Number, A::Result, OnNodes},
    AttributeInfo{I::Pressure, "P", "PRESSURE", Q::Pressure, V::Number, A::Result, OnNodes},
    AttributeInfo{I::X, "X", "X", Q::None, V::Number, A::Input, OnNodes},
    AttributeInfo{I::Y, "Y", "Y", Q::None, V::Number, A::Input, OnNodes},
    AttributeInfo{I::Emitter, "EC", "EMITTER_COEFFICIENT", Q::None, V::Number, A::Input, OnJunction},
    AttributeInfo{I::InitQuality, "IQ", "INITIAL_QUALITY", Q::Concentration, V::Number, A::Input, OnNodes},
    AttributeInfo{I::Quality, "C", "QUALITY", Q::Concentration, V::Number, A::Result, OnNodes | OnLinks},
    AttributeInfo{I::InitLevel, "LI", "INITIAL_LEVEL", Q::Length, V::Number, A::Input, tank_only},
    AttributeInfo{I::MinLevel, "LN", "MINIMUM_LEVEL", Q::Length, V::Number, A::Input, tank_only},
    AttributeInfo{I::MaxLevel, "LX", "MAXIMUM_LEVEL", Q::Length, V::Number, A::Input, tank_only},
    AttributeInfo{I::TankDiameter, "TD", "TANK_DIAMETER", Q::Length, V::Number, A::Input, tank_only},
    AttributeInfo{I::MinVolume, "MV", "MINIMUM_VOLUME", Q::Volume, V::Number, A::Input, tank_only},
    AttributeInfo{I::Level, "LV", "LEVEL", Q::Length, V::Number, A::Result, storage},
    AttributeInfo{I::Volume, "VO", "VOLUME", Q::Volume, V::Number, A::Result, tank_only},
    AttributeInfo{I::Length, "L", "LENGTH", Q::Length, V::Number, A::Input, OnPipe},
    AttributeInfo{I::Diameter, "DI", "DIAMETER", Q::Diameter, V::Number, A::Input, OnPipe | OnValve},
    AttributeInfo{I::Roughness, "R", "ROUGHNESS", Q::None, V::Number, A::Input, OnPipe},
    AttributeInfo{I::MinorLoss, "K", "MINOR_LOSS", Q::None, V::Number, A::Input, OnPipe | OnValve},
    AttributeInfo{I::Status, "ST", "STATUS", Q::None, V::Number, A::Input, OnLinks},
    AttributeInfo{I::CheckValve, "CV", "CHECK_VALVE", Q::None, V::Number, A::Input, OnPipe},
    AttributeInfo{I::Setting, "SE", "SETTING", Q::None, V::Number, A::Input, OnValve},
    AttributeInfo{I::Speed, "SP", "SPEED", Q::None, V::Number, A::Input, OnPump},
    AttributeInfo{I::Power, "PW", "POWER", Q::Power, V::Number, A::Input, OnPump},
    AttributeInfo{I::Flow, "Q", "FLOW", Q::Flow, V::Number, A::Result, OnLinks},
    AttributeInfo{I::Velocity, "V", "VELOCITY", Q::Velocity, V::Number, A::Result, OnPipe | OnValve},
    AttributeInfo{I::Headloss, "HL", "HEADLOSS", Q::Length, V::Number, A::Result, OnLinks},
    AttributeInfo{I::LinkKind, "LK", "LINK_KIND", Q::None, V::Number, A::Derived, OnLinks},
    AttributeInfo{I::NodeKind, "NK", "NODE_KIND", Q::None, V::Number, A::Derived, OnNodes},
    AttributeInfo{I::Identifier, "ID", "IDENTIFIER", Q::None, V::Text, A::Derived, OnNodes | OnLinks},
    AttributeInfo{I::Kind, "KD", "KIND", Q::None, V::Text, A::Derived, OnNodes | OnLinks},
    AttributeInfo{I::FromNode, "N1", "START_NODE", Q::None, V::Text, A::Derived, OnLinks},
    AttributeInfo{I::ToNode, "N2", "END_NODE", Q::None, V::Text, A::Derived, OnLinks},
    AttributeInfo{I::ValveType, "VT", "VALVE_TYPE", Q::None, V::Text, A::Input, OnValve},
    AttributeInfo{I::Pattern, "PA", "PATTERN", Q::None, V::Text, A::Input, OnJunction | OnReservoir | OnPump},
    AttributeInfo{I::Curve, "CU", "CURVE", Q::None, V::Text, A::Input, OnTank | OnPump | OnValve},
    AttributeInfo{I::Tag, "TG", "TAG", Q::None, V::Text, A::Input, OnNodes | OnLinks},
    AttributeInfo{I::Zone, "ZN", "ZONE", Q::None, V::Text, A::Derived, OnNodes},
};

// The table is indexed by position, so each row must sit at its own index.
constexpr bool rows_in_index_order() {
    // AttrId starts at 1, so row i must carry id i + 1. attribute_by_index relies on this to index
    // the array directly: index 1 reaches row 0, Elevation. A row added out of enum order stops
    // compilation here.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<std::size_t>(table[i].id) != i + 1)
            return false;
    return true;
}
static_assert(rows_in_index_order(), "attribute rows must follow their index order");

// Keywords and long names must fit the 2- and 24-character buffers of the engine calls.
constexpr bool names_fit() {
    // Every row needs a keyword of one or two characters and a long name of one to 24 characters,
    // checked at compile time like the row order.
    for (const auto &row : table)
        if (row.keyword.empty() || row.keyword.size() > 2 || row.name.empty() || row.name.size() > 24)
            return false;
    return true;
}
static_assert(names_fit(), "attribute keywords have 1 or 2 characters, long names at most 24");

// Applicability bit of a node kind.
unsigned bit_of(NodeKind kind) noexcept {
    // A value outside the three enumerators falls through to 0, so applies_to answers false for
    // it.
    switch (kind) {
    case NodeKind::Junction: return OnJunction;
    case NodeKind::Tank: return OnTank;
    case NodeKind::Reservoir: return OnReservoir;
    }
    return 0;
}

// Applicability bit of a link kind.
unsigned bit_of(LinkKind kind) noexcept {
    switch (kind) {
    case LinkKind::Pipe: return OnPipe;
    case LinkKind::Pump: return OnPump;
    case LinkKind::Valve: return OnValve;
    }
    return 0;
}

// Applicability bits of every kind an element type holds.
unsigned bits_of(ElementType type) noexcept {
    // The general types Node and Link give all three kind bits of their family; each specific type
    // gives its single bit.
    switch (type) {
    case ElementType::Link: return OnLinks;
    case ElementType::Node: return OnNodes;
    case ElementType::Tank: return OnTank;
    case ElementType::Reservoir: return OnReservoir;
    case ElementType::Junction: return OnJunction;
    case ElementType::Pipe: return OnPipe;
    case ElementType::Pump: return OnPump;
    case ElementType::Valve: return OnValve;
    }
    return 0;
}

// Flow unit names and their factors to m3/s.
Unit flow_unit(FlowUnits units) noexcept {
    // Each factor multiplies a value in the named unit to give m3/s. For example, 5 l/s times
    // 0.001 is 0.005 m3/s, and 1 m3/h is 1/3600 m3/s.
    switch (units) {
    case FlowUnits::CFS: return {"ft3/s", 0.028316846592};
    case FlowUnits::GPM: return {"gal/min", 6.30901964e-5};
    case FlowUnits::MGD: return {"Mgal/d", 0.0438126364};
    case FlowUnits::IMGD: return {"Imgal/d", 0.0526168042};
    case FlowUnits::AFD: return {"acre-ft/d", 0.0142764102};
    case FlowUnits::LPS: return {"l/s", 0.001};
    case FlowUnits::LPM: return {"l/min", 1.0 / 60000.0};
    case FlowUnits::MLD: return {"Ml/d", 1000.0 / 86400.0};
    case FlowUnits::CMH: return {"m3/h", 1.0 / 3600.0};
    case FlowUnits::CMD: return {"m3/d", 1.0 / 86400.0};
    case FlowUnits::CMS: return {"m3/s", 1.0};
    }
    // A value outside the enumerators gets an unnamed unit with factor 1, which leaves values
    // unscaled.
    return {"", 1.0};
}

} // namespace

// The span views the constexpr table, which lives for the whole program, so callers may keep it.
std::span<const AttributeInfo> attribute_table() noexcept { return table; }

const AttributeInfo *attribute_by_index(int index) noexcept {
    // Indices are 1-based. Zero, negatives and anything above the row count give null; index 5
    // gives table[4], Pressure.
    if (index < 1 || index > static_cast<int>(table.size()))
        return nullptr;
    return &table[static_cast<std::size_t>(index - 1)];
}

const AttributeInfo *find_attribute(std::string_view name) noexcept {
    // Names are trimmed, then compared without case against both the keyword and the long name of
    // each row in order. The first row that matches wins, so "z", " elevation " and "Z" all find
    // Elevation.
    name = trim(name);
    for (const auto &attr : table)
        if (iequals(attr.keyword, name) || iequals(attr.name, name))
            return &attr;
    return nullptr;
}

// A kind applies when its single bit is set in the row's mask. TANK_DIAMETER, marked tank_only,
// applies to tanks but not to junctions.
bool applies_to(const AttributeInfo &attr, NodeKind kind) noexcept { return (attr.applies & bit_of(kind)) != 0; }

bool applies_to(const AttributeInfo &attr, LinkKind kind) noexcept { return (attr.applies & bit_of(kind)) != 0; }

bool applies_to_type(const AttributeInfo &attr, ElementType type) noexcept {
    // Any shared bit is enough. CURVE (tank, pump, valve) applies to type NODE through tanks and
    // to type LINK through pumps and valves.
    return (attr.applies & bits_of(type)) != 0;
}

bool applies_to_all_of_type(const AttributeInfo &attr, ElementType type) noexcept {
    // Every bit of the type must be set. CURVE against NODE keeps only the tank bit of the three,
    // so this answers false.
    return (attr.applies & bits_of(type)) == bits_of(type);
}

Unit unit_of(Quantity quantity, FlowUnits flow_units) noexcept {
    // The flow units alone pick the system for every quantity. Flow itself keeps the exact flow
    // unit, so LPM stays l/min rather than becoming m3/s.
    const bool us = is_us_customary(flow_units);
    switch (quantity) {
    case Quantity::None: return {"", 1.0};
    case Quantity::Length: return us ? Unit{"ft", 0.3048} : Unit{"m", 1.0};
    case Quantity::Diameter: return us ? Unit{"in", 0.0254} : Unit{"mm", 0.001};
    case Quantity::Flow: return flow_unit(flow_units);
    // In SI units pressure is in metres ("m"), with 1 m giving 9806.65 in SI; US units use psi.
    case Quantity::Pressure: return us ? Unit{"psi", 6894.757293} : Unit{"m", 9806.65};
    case Quantity::Velocity: return us ? Unit{"ft/s", 0.3048} : Unit{"m/s", 1.0};
    case Quantity::Volume: return us ? Unit{"ft3", 0.028316846592} : Unit{"m3", 1.0};
    case Quantity::Power: return us ? Unit{"hp", 745.699872} : Unit{"kW", 1000.0};
    // Concentration uses mg/l in both systems; its factor turns 1 mg/l into 0.001 kg/m3.
    case Quantity::Concentration: return {"mg/l", 0.001};
    }
    // Unknown quantities read as unitless with factor 1, the same as Quantity::None.
    return {"", 1.0};
}

} // namespace pyqul::model
