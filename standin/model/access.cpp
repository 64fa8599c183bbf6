// access.cpp - attribute values of nodes and links, with the checks that guard every edit.
#include "model/access.hpp"

#include "model/inp_lines.hpp"
#include "model/result_columns.hpp"

#include "model/text.hpp"

#include <cmath>
#include <type_traits>
#include <utility>

namespace pyqul::model {

namespace {

using A = AttrId;

// Throws BadValue for an attribute value, saying why.
[[noreturn]] void bad(const AttributeInfo &attr, const std::string &why) {
    // The message is the attribute name followed by the reason, such as "Length must be above 0".
    throw ModelError(Status::BadValue, std::string(attr.name) + " " + why);
}

// Refuses a value below `minimum` (or equal to it when `strict`).
void require_at_least(const AttributeInfo &attr, double value, double minimum, bool strict) {
    // Both tests are negated comparisons, so a NaN fails either one and is refused. With minimum
    // 0, a value of 0 passes the non-strict test but fails the strict one.
    if (strict ? !(value > minimum) : !(value >= minimum))
        bad(attr, "must be " + std::string(strict ? "above " : "at least ") + format_number(minimum));
}

// The keyword is found by casting the kind's value to ElementType and asking element_type_keyword
// for it.
std::string_view node_kind_keyword(NodeKind kind) { return element_type_keyword(static_cast<ElementType>(kind)); }
std::string_view link_kind_keyword(LinkKind kind) { return element_type_keyword(static_cast<ElementType>(kind)); }


// Code of a link status: 0 closed, 1 open, 2 active.
double status_number(LinkStatus status) {
    return status == LinkStatus::Closed ? 0.0 : status == LinkStatus::Open ? 1.0 : 2.0;
}

// Refuses an attribute that does not apply to the element's kind.
void require_applies(const Network &network, ElementRef ref, const AttributeInfo &attr) {
    // For example, a tank attribute asked of a pipe is refused with the attribute name and the
    // pipe's identifier.
    if (!attribute_applies(network, ref, attr))
        throw ModelError(Status::AttributeNotApplicable,
                         std::string(attr.name) + " of '" + element_id(network, ref) + "'");
}

// The demand a junction-wide demand attribute edits: its only one.
Demand &only_demand(Node &node, const AttributeInfo &attr) {
    // Both a junction without demands and one with several are refused. Reading the same attribute
    // in node_number instead sums all demands.
    if (node.demands.size() != 1)
        throw ModelError(Status::AmbiguousDemand,
                         std::string(attr.name) + " of '" + node.id + "' needs exactly one demand; use DEMAND");
    return node.demands.front();
}

// Refuses a pattern name that names no pattern (empty means none).
void require_pattern(const Network &network, const std::string &id) {
    // Only membership in the network's patterns is checked; the empty name passes and stands for
    // no pattern.
    if (!id.empty() && !network.patterns.contains(id))
        throw ModelError(Status::UnknownPattern, "'" + id + "'");
}

// Refuses a curve name that names no curve (empty means none).
void require_curve(const Network &network, const std::string &id) {
    if (!id.empty() && !network.curves.contains(id))
        throw ModelError(Status::UnknownCurve, "'" + id + "'");
}

// Numeric input or derived attribute of a node.
double node_number(const Node &node, const AttributeInfo &attr) {
    // Attributes without a case read 0. Callers have already checked that the attribute applies to
    // the node's kind.
    switch (attr.id) {
    case A::Elevation: return node.elevation;
    // Sums the base of every demand; a node without demands reads 0.
    case A::BaseDemand: {
        double total = 0.0;
        for (const auto &demand : node.demands)
            total += demand.base;
        return total;
    }
    // A node without a position reads 0 for both X and Y.
    case A::X: return node.position ? node.position->x : 0.0;
    case A::Y: return node.position ? node.position->y : 0.0;
    case A::Emitter: return node.emitter;
    case A::InitQuality: return node.initial_quality;
    case A::InitLevel: return node.initial_level;
    case A::MinLevel: return node.min_level;
    case A::MaxLevel: return node.max_level;
    case A::TankDiameter: return node.diameter;
    case A::MinVolume: return node.min_volume;
    case A::NodeKind: return static_cast<double>(node.kind);
    default: return 0.0;
    }
}

// Numeric input or derived attribute of a link.
double link_number(const Link &link, const AttributeInfo &attr) {
    switch (attr.id) {
    case A::Length: return link.length;
    case A::Diameter: return link.diameter;
    case A::Roughness: return link.roughness;
    case A::MinorLoss: return link.minor_loss;
    case A::Status: return status_number(link.status);
    case A::CheckValve: return link.check_valve ? 1.0 : 0.0;
    case A::Setting: return link.setting;
    case A::Speed: return link.speed;
    case A::Power: return link.power;
    case A::LinkKind: return static_cast<double>(link.kind);
    default: return 0.0;
    }
}

// Text attribute of a node.
std::string node_text(const Network &network, const Node &node, const AttributeInfo &attr) {
    switch (attr.id) {
    case A::Identifier: return node.id;
    case A::Kind: return std::string(node_kind_keyword(node.kind));
    case A::Pattern:
        // A reservoir carries its own pattern. Other nodes report the pattern of their first
        // demand, or an empty text when they have none.
        if (node.kind == NodeKind::Reservoir)
            return node.pattern;
        return node.demands.empty() ? std::string() : node.demands.front().pattern;
    case A::Curve: return node.volume_curve;
    case A::Tag: return node.tag;
    // Scans every zone's member list and returns the first zone that names the node; the result is
    // empty when no zone does.
    case A::Zone:
        for (const auto &zone : network.zones)
            for (const auto &member : zone.nodes)
                if (member == node.id)
                    return zone.id;
        return {};
    default: return {};
    }
}

// Text attribute of a link.
std::string link_text(const Link &link, const AttributeInfo &attr) {
    switch (attr.id) {
    case A::Identifier: return link.id;
    case A::Kind: return std::string(link_kind_keyword(link.kind));
    case A::FromNode: return link.from;
    case A::ToNode: return link.to;
    case A::ValveType: return std::string(valve_type_keyword(link.valve_type));
    case A::Pattern: return link.pattern;
    case A::Curve: return link.curve;
    case A::Tag: return link.tag;
    default: return {};
    }
}

// Checks and sets a numeric input attribute of a node.
void assign_node_number(Node &node, const AttributeInfo &attr, double value) {
    // Each case checks its value before storing it, and the first failed check throws. The caller
    // passes a copy, so a throw leaves the network unchanged.
    switch (attr.id) {
    case A::Elevation: node.elevation = value; return;
    case A::BaseDemand: only_demand(node, attr).base = value; return;
    case A::X:
    case A::Y: {
        // Setting one coordinate of a node that has no position yet creates one; the other
        // coordinate then comes from a default Point.
        Point point = node.position.value_or(Point{});
        (attr.id == A::X ? point.x : point.y) = value;
        node.position = point;
        return;
    }
    // These tank and node inputs accept 0 but refuse negative values and NaN.
    case A::Emitter: require_at_least(attr, value, 0.0, false); node.emitter = value; return;
    case A::InitQuality: require_at_least(attr, value, 0.0, false); node.initial_quality = value; return;
    case A::InitLevel: require_at_least(attr, value, 0.0, false); node.initial_level = value; return;
    case A::MinLevel: require_at_least(attr, value, 0.0, false); node.min_level = value; return;
    case A::MaxLevel: require_at_least(attr, value, 0.0, false); node.max_level = value; return;
    case A::TankDiameter: require_at_least(attr, value, 0.0, false); node.diameter = value; return;
    case A::MinVolume: require_at_least(attr, value, 0.0, false); node.min_volume = value; return;
    default: throw ModelError(Status::ReadOnlyAttribute, std::string(attr.name));
    }
}

// Checks and sets a numeric input attribute of a link.
void assign_link_number(Link &link, const AttributeInfo &attr, double value) {
    switch (attr.id) {
    // Length, diameter and roughness must be strictly positive, so 0 is refused as well.
    case A::Length: require_at_least(attr, value, 0.0, true); link.length = value; return;
    case A::Diameter: require_at_least(attr, value, 0.0, true); link.diameter = value; return;
    case A::Roughness: require_at_least(attr, value, 0.0, true); link.roughness = value; return;
    case A::MinorLoss: require_at_least(attr, value, 0.0, false); link.minor_loss = value; return;
    // Only the exact values 0, 1 and 2 are accepted. For example, 2 on a PRV becomes Active, while
    // 2 on a GPV or a pipe, or 1.5 on any link, is refused.
    case A::Status:
        if (value == 0.0)
            link.status = LinkStatus::Closed;
        else if (value == 1.0)
            link.status = LinkStatus::Open;
        else if (value == 2.0 && link.kind == LinkKind::Valve && link.valve_type != ValveType::GPV)
            link.status = LinkStatus::Active;
        else
            bad(attr, "is 0 (closed), 1 (open) or, for valves other than GPVs, 2 (active)");
        // A pump's initial speed follows its status, as a network file's [STATUS] line sets it.
        if (link.kind == LinkKind::Pump)
            link.speed = value;
        return;
    case A::CheckValve:
        // Only exactly 0 or 1 is accepted; 0.5 is refused.
        if (value != 0.0 && value != 1.0)
            bad(attr, "is 0 or 1");
        link.check_valve = value == 1.0;
        return;
    case A::Setting: link.setting = value; return;
    case A::Speed:
        // A pump of speed 0 is closed, and one given a speed runs.
        require_at_least(attr, value, 0.0, false);
        link.speed = value;
        // A speed of 0 closes the pump and any positive speed, such as 0.8, opens it.
        link.status = value == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
        return;
    case A::Power:
        require_at_least(attr, value, 0.0, false);
        // A power of 0 is refused for a pump without a head curve, so this edit cannot leave a
        // pump with neither a curve nor a power.
        if (value == 0.0 && link.curve.empty())
            bad(attr, "cannot be 0 for a pump without head curve");
        link.power = value;
        return;
    default: throw ModelError(Status::ReadOnlyAttribute, std::string(attr.name));
    }
}

// Checks and sets a text input attribute of a node.
void assign_node_text(const Network &network, Node &node, const AttributeInfo &attr, const std::string &text) {
    switch (attr.id) {
    case A::Pattern:
        require_pattern(network, text);
        if (node.kind == NodeKind::Reservoir)
            node.pattern = text;
        else
            only_demand(node, attr).pattern = text;
        return;
    case A::Curve: require_curve(network, text); node.volume_curve = text; return;
    case A::Tag: node.tag = text.empty() ? text : require_id(text); return;
    default: throw ModelError(Status::ReadOnlyAttribute, std::string(attr.name));
    }
}

// Checks and sets a text input attribute of a link.
void assign_link_text(const Network &network, Link &link, const AttributeInfo &attr, const std::string &text) {
    switch (attr.id) {
    case A::ValveType:
        // Unknown keywords fall through to the refusal below. Turning a valve into a GPV is
        // refused until the valve has a curve.
        if (const auto type = valve_type_from_keyword(text)) {
            if (*type == ValveType::GPV && link.curve.empty())
                bad(attr, "GPV needs a head-loss curve first");
            // A GPV does not regulate: an active valve that becomes one is open.
            if (*type == ValveType::GPV && link.status == LinkStatus::Active)
                link.status = LinkStatus::Open;
            link.valve_type = *type;
            return;
        }
        // bad never returns, so control cannot fall into the Pattern case.
        bad(attr, "'" + text + "' is not PRV, PSV, PBV, FCV, TCV, GPV or PCV");
    case A::Pattern: require_pattern(network, text); link.pattern = text; return;
    case A::Curve:
        require_curve(network, text);
        // Clearing a curve is refused when the pump has no power or the valve is a GPV. Together
        // with the checks on Power and ValveType, no single edit can remove what such a link
        // depends on.
        if (text.empty() && ((link.kind == LinkKind::Pump && link.power == 0.0) ||
                             (link.kind == LinkKind::Valve && link.valve_type == ValveType::GPV)))
            bad(attr, "is required by '" + link.id + "'");
        link.curve = text;
        return;
    // An empty tag clears it. Any other tag is passed through require_id, and what it returns is
    // stored.
    case A::Tag: link.tag = text.empty() ? text : require_id(text); return;
    default: throw ModelError(Status::ReadOnlyAttribute, std::string(attr.name));
    }
}

// Assigns a value given as text to a copy of the element, which the caller keeps or drops.
template <class Element>
void assign(const Network &network, Element &element, const AttributeInfo &attr, const std::string &text) {
    // Only input attributes can be written; derived and result attributes are refused here, before
    // any parsing.
    if (attr.access != Access::Input)
        throw ModelError(Status::ReadOnlyAttribute, std::string(attr.name));
    if (attr.value == ValueKind::Number) {
        // The text is turned into a number by require_number before the node or link setter sees
        // it.
        const double value = require_number(text, attr.name);
        // if constexpr selects the node or the link setters at compile time from the element type.
        if constexpr (std::is_same_v<Element, Node>)
            assign_node_number(element, attr, value);
        else
            assign_link_number(element, attr, value);
    } else if constexpr (std::is_same_v<Element, Node>) {
        assign_node_text(network, element, attr, text);
    } else {
        assign_link_text(network, element, attr, text);
    }
}

// A result attribute at the loaded step (the last step when none is loaded); 0 without results.
double result_number(const Project &project, ElementRef ref, const AttributeInfo &attr) {
    // A position outside the span reads 0, and so does every element when present_results returns
    // an empty span.
    const auto values = present_results(project, attr, ref.family);
    return ref.pos < values.size() ? static_cast<double>(values[ref.pos]) : 0.0;
}

} // namespace

// Returns an empty span when no results are available, when the attribute has no result column for
// the family, or when the store holds no steps.
std::span<const float> present_results(const Project &project, const AttributeInfo &attr, ElementType family) noexcept {
    const Results &results = project.results;
    const auto column = column_of(attr.id, family);
    const std::size_t steps = results.store.steps();
    if (!results.available || !column || steps == 0)
        return {};
    // The loaded step is used only when it lies inside the store. For example, with 24 steps, a
    // loaded step of 30 or no loaded step both give step 23.
    const std::size_t step = results.loaded && *results.loaded < steps ? *results.loaded : steps - 1;
    // The column's quantity is cast to the solver's node or link quantity, depending on the
    // family.
    return family == ElementType::Node
               ? results.store.nodes_at(static_cast<solver::NodeQuantity>(column->quantity), step)
               : results.store.links_at(static_cast<solver::LinkQuantity>(column->quantity), step);
}

std::optional<ElementRef> find_element(const Network &network, ElementType type, std::string_view id) {
    // A number of 0 means the type has no element with that identifier.
    const int number = network.number(type, id);
    if (number == 0)
        return std::nullopt;
    return element_at(network, type, number);
}

std::optional<ElementRef> element_at(const Network &network, ElementType type, int number) {
    const auto pos = network.position(type, number);
    if (!pos)
        return std::nullopt;
    // family_of turns the element type into its family, and pos indexes that family's vector.
    return ElementRef{family_of(type), *pos};
}

const std::string &element_id(const Network &network, ElementRef ref) {
    // ref.pos is used as an index without a bounds check, so it must come from find_element or
    // element_at.
    return ref.family == ElementType::Node ? network.nodes()[ref.pos].id : network.links()[ref.pos].id;
}

bool attribute_applies(const Network &network, ElementRef ref, const AttributeInfo &attr) {
    return ref.family == ElementType::Node ? applies_to(attr, network.nodes()[ref.pos].kind)
                                           : applies_to(attr, network.links()[ref.pos].kind);
}

double read_number(const Project &project, ElementRef ref, const AttributeInfo &attr) {
    const Network &network = project.network;
    // The applicability check runs first, so a wrong kind is reported as AttributeNotApplicable
    // even for result attributes.
    require_applies(network, ref, attr);
    if (attr.value != ValueKind::Number)
        throw ModelError(Status::AttributeNotApplicable, std::string(attr.name) + " is a text attribute");
    // Result attributes come from the stored simulation; input and derived attributes come from
    // the element itself.
    if (attr.access == Access::Result)
        return result_number(project, ref, attr);
    return ref.family == ElementType::Node ? node_number(network.nodes()[ref.pos], attr)
                                          : link_number(network.links()[ref.pos], attr);
}

std::string read_text(const Project &project, ElementRef ref, const AttributeInfo &attr) {
    const Network &network = project.network;
    require_applies(network, ref, attr);
    // Numeric attributes are read as numbers and formatted with format_number.
    if (attr.value == ValueKind::Number)
        return format_number(read_number(project, ref, attr));
    return ref.family == ElementType::Node ? node_text(network, network.nodes()[ref.pos], attr)
                                           : link_text(network.links()[ref.pos], attr);
}

// Runs the same checks as write_value but on a copy that is then dropped, so both the model and
// its results stay as they were.
void check_value(const Project &project, ElementRef ref, const AttributeInfo &attr, const std::string &text) {
    const Network &network = project.network;
    require_applies(network, ref, attr);
    if (ref.family == ElementType::Node) {
        Node copy = network.nodes()[ref.pos];
        assign(network, copy, attr, text);
    } else {
        Link copy = network.links()[ref.pos];
        assign(network, copy, attr, text);
    }
}

void write_value(Project &project, ElementRef ref, const AttributeInfo &attr, const std::string &text) {
    Network &network = project.network;
    require_applies(network, ref, attr);
    // The edit goes to a copy first, so a refused value leaves the element as it was.
    if (ref.family == ElementType::Node) {
        Node copy = network.nodes()[ref.pos];
        assign(network, copy, attr, text);
        // The element is replaced only after assign has returned. A throw leaves the copy behind
        // and the network untouched.
        network.node(ref.pos) = std::move(copy);
    } else {
        Link copy = network.links()[ref.pos];
        assign(network, copy, attr, text);
        network.link(ref.pos) = std::move(copy);
    }
    // Any accepted edit drops the results, after which result attributes read 0 until a new
    // simulation runs.
    project.results = {};
}

void write_number(Project &project, ElementRef ref, const AttributeInfo &attr, double value) {
    // A text attribute is refused before the value is formatted.
    if (attr.value != ValueKind::Number)
        throw ModelError(Status::AttributeNotApplicable, std::string(attr.name) + " is a text attribute");
    // The number goes through format_number and back through require_number, so it passes the same
    // checks as a value given as text.
    write_value(project, ref, attr, format_number(value));
}

namespace {

// The element `number` of `type` and the attribute of index `attr_index`; throws when either is unknown.
std::pair<ElementRef, const AttributeInfo *> numbered(const Project &project, ElementType type, int number,
                                                      int attr_index) {
    // The attribute index is checked before the element number, so when both are wrong the status
    // is UnknownAttribute.
    const AttributeInfo *attr = attribute_by_index(attr_index);
    if (!attr)
        throw ModelError(Status::UnknownAttribute, std::to_string(attr_index));
    const auto ref = element_at(project.network, type, number);
    if (!ref)
        throw ModelError(Status::BadElementNumber, std::to_string(number));
    return {*ref, attr};
}

} // namespace

Status get_number(const Project &project, ElementType type, int number, int attr_index, double &value) noexcept {
    // The result is kept in a local variable and copied to `value` only on success, so the
    // caller's value is left unchanged on failure.
    double result = 0.0;
    // guarded runs the lambda and returns its status as an Outcome; both setters and getters
    // report failures only through that status.
    const Outcome outcome = guarded([&] {
        const auto [ref, attr] = numbered(project, type, number, attr_index);
        result = read_number(project, ref, *attr);
    });
    if (outcome.ok())
        value = result;
    return outcome.status;
}

Status set_number(Project &project, ElementType type, int number, int attr_index, double value) noexcept {
    return guarded([&] {
               const auto [ref, attr] = numbered(project, type, number, attr_index);
               // NaN and infinities are refused as BadNumber, with the attribute's name, before
               // the number is formatted as text.
               if (!std::isfinite(value))
                   throw ModelError(Status::BadNumber, std::string(attr->name));
               write_number(project, ref, *attr, value);
           })
        .status;
}

} // namespace pyqul::model
