// network.hpp - the network model: nodes, links, patterns, curves, demands, controls and named sets.
#pragma once

#include "model/controls.hpp"
#include "model/element_types.hpp"
#include "model/quality.hpp"
#include "model/registry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pyqul::model {

// A point in the plane of the network map.
struct Point {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const Point &) const = default;
};

// The demand of a junction under one demand code: a base value and its time pattern.
struct Demand {
    std::string code;
    double base = 0.0;
    std::string pattern; // empty: the default pattern

    bool operator==(const Demand &) const = default;
};

// A junction, tank or reservoir. Fields that do not belong to the node's kind stay at
// their defaults.
struct Node {
    std::string id;
    NodeKind kind = NodeKind::Junction;
    double elevation = 0.0; // junction and tank bottom elevation; total head of a reservoir
    std::optional<Point> position;
    std::vector<Demand> demands; // junctions only; a code may appear more than once
    std::string pattern;         // head pattern of a reservoir
    double emitter = 0.0;        // emitter coefficient of a junction
    double initial_quality = 0.0;
    std::string tag;
    double initial_level = 0.0; // tank fields, levels above the bottom elevation
    double min_level = 0.0;
    double max_level = 0.0;
    double diameter = 0.0;
    double min_volume = 0.0;
    std::string volume_curve;
    bool overflow = false;
    std::optional<Source> source;            // water-quality source of any node
    MixingModel mixing = MixingModel::Mixed; // tanks: mixing model and, for 2COMP, the mixing zone's share
    double mixing_fraction = 1.0;
    std::optional<double> bulk;              // tanks: own bulk reaction coefficient, none: the global one

    bool operator==(const Node &) const = default;
};

// Initial status of a link. Valves are Active by default (they regulate); pipes and pumps Open.
enum class LinkStatus { Open, Closed, Active };

// Valve types of EPANET (PCV: position control valve, setting in percent open).
enum class ValveType { PRV, PSV, PBV, FCV, TCV, GPV, PCV };

// A pipe, pump or valve between two nodes, given by their identifiers.
struct Link {
    std::string id;
    LinkKind kind = LinkKind::Pipe;
    std::string from;
    std::string to;
    double length = 0.0;     // pipes
    double diameter = 0.0;   // pipes and valves
    double roughness = 0.0;  // pipes
    double minor_loss = 0.0; // pipes and valves
    bool check_valve = false;
    LinkStatus status = LinkStatus::Open;
    double power = 0.0;  // pumps of constant power
    std::string curve;   // head curve of a pump, head-loss curve of a GPV, opening curve of a PCV
    double speed = 1.0;  // relative speed of a pump
    std::string pattern; // speed pattern of a pump
    ValveType valve_type = ValveType::PRV;
    double setting = 0.0; // valve setting
    std::vector<Point> vertices;
    std::string tag;
    std::optional<double> bulk; // pipes: own reaction coefficients, none: the global ones
    std::optional<double> wall;

    bool operator==(const Link &) const = default;
};

// A time pattern: multipliers per pattern time step.
struct Pattern {
    std::string id;
    std::vector<double> factors;

    bool operator==(const Pattern &) const = default;
};

// A curve: points (x, y), such as flow and head of a pump.
struct Curve {
    std::string id;
    std::vector<Point> points;
    std::string type; // the curve type keyword a file gave (PUMP, EFFIC, VOLUME, ...), or empty

    bool operator==(const Curve &) const = default;
};

// A demand code with its description.
struct DemandCode {
    std::string id; // at most 18 characters
    std::string description;

    bool operator==(const DemandCode &) const = default;
};

// A named set of nodes.
struct Zone {
    std::string id; // at most 18 characters
    std::vector<std::string> nodes;

    bool operator==(const Zone &) const = default;
};

// A named set of elements of one element type, in the order they were given.
struct Selection {
    std::string id; // at most 48 characters
    ElementType type = ElementType::Node;
    std::vector<std::string> members;

    bool operator==(const Selection &) const = default;
};

// One measured point: time in seconds from the model's time 0 and value in the attribute's unit.
struct Measurement {
    std::int64_t seconds = 0;
    double value = 0.0;

    bool operator==(const Measurement &) const = default;
};

// A measured time series of one attribute of one node or link, in time order.
struct MeasuredSeries {
    ElementType family = ElementType::Node; // Node or Link
    std::string element;
    int attribute = 0; // attribute index
    std::vector<Measurement> points;

    bool operator==(const MeasuredSeries &) const = default;
};

// The demand code of demands that a network file gives without a category.
inline constexpr std::string_view default_demand_code = "DEFAULT";

// The network: elements and everything attached to them. It keeps the identifier maps
// and the per-type numbering consistent through its add and remove functions; direct
// access to an element may change any field except its identifier and kind.
class Network {
public:
    const Registry<Node> &nodes() const noexcept { return nodes_; }
    const Registry<Link> &links() const noexcept { return links_; }
    Node &node(std::size_t pos) { return nodes_[pos]; }
    Link &link(std::size_t pos) { return links_[pos]; }

    Registry<Pattern> patterns;
    Registry<Curve> curves;
    Registry<DemandCode> codes;
    Registry<Zone> zones;
    Registry<Selection> selections;
    Registry<Rule> rules;
    std::vector<Control> controls;
    std::vector<MeasuredSeries> series;

    // Makes room for `nodes` nodes and `links` links in all, so that adding them moves none.
    void reserve(std::size_t nodes, std::size_t links);

    // Adds a node after checking its identifier, and registers the demand codes it uses.
    Node &add_node(Node node);

    // Adds a link after checking its identifier and end nodes.
    Link &add_link(Link link);

    // Removes a node that no link, control or rule uses (else ElementInUse); it also leaves
    // every zone, selection and measured series.
    void remove_node(std::string_view id);

    // Removes a link that no control or rule uses; it also leaves selections and series.
    void remove_link(std::string_view id);

    // Why an element cannot be removed ("" when it can): the first user found.
    std::string node_user(std::string_view id) const;
    std::string link_user(std::string_view id) const;

    // Number of elements of a type.
    std::size_t count(ElementType type) const;

    // 1-based number of an element within a type, or 0 when the type holds no such element.
    int number(ElementType type, std::string_view id) const;

    // Position (in nodes() or links()) of the element of a number within a type.
    std::optional<std::size_t> position(ElementType type, int number) const;

    // Registers a demand code unless it exists; throws for a bad code.
    void ensure_code(const std::string &code);

    // The measured series of an attribute of an element, or null.
    const MeasuredSeries *find_series(ElementType family, std::string_view element, int attribute) const;

    bool operator==(const Network &other) const;

private:
    // Rebuilds the per-kind position lists after a removal.
    void rebuild_kinds();

    Registry<Node> nodes_;
    Registry<Link> links_;
    // Positions of the elements of each kind, and each element's rank within its kind.
    std::vector<std::size_t> junctions_, tanks_, reservoirs_, pipes_, pumps_, valves_;
    std::vector<int> node_rank_, link_rank_;
};

// The curve type keyword that a word starts with, as EPANET writes it (PUMP, EFFIC, VOLUME,
// HEADLOSS, GENERIC, VALVE; any case), or nothing.
std::optional<std::string> curve_type_keyword(std::string_view word);

// The family (Node or Link) of an element type.
ElementType family_of(ElementType type) noexcept;

// Where a node stands on the map; a node without coordinates stands at (0, 0), as its X and Y read.
Point position_of(const Node &node) noexcept;

// The points of a link's polyline: its start node, its bends in order, its end node.
std::vector<Point> link_polyline(const Network &network, const Link &link);

} // namespace pyqul::model
