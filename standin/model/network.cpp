// network.cpp - adding, removing and numbering the elements of the network.
#include "model/network.hpp"

#include "model/status.hpp"
#include "model/text.hpp"

#include <algorithm>

namespace pyqul::model {

namespace {

// Removes every occurrence of `id` from a list of identifiers.
void drop(std::vector<std::string> &ids, std::string_view id) {
    // The erase-remove idiom drops duplicates as well, and an id that is absent leaves the list
    // unchanged.
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

} // namespace

// Every type that is not a node type counts as the Link family, and that includes Link itself.
ElementType family_of(ElementType type) noexcept { return is_node_type(type) ? ElementType::Node : ElementType::Link; }

Point position_of(const Node &node) noexcept { return node.position.value_or(Point{}); }

std::vector<Point> link_polyline(const Network &network, const Link &link) {
    const Node *from = network.nodes().get(link.from);
    const Node *to = network.nodes().get(link.to);
    // Either end node missing throws UnknownNode. Otherwise the result holds the vertex count plus
    // 2 points.
    if (!from || !to)
        throw ModelError(Status::UnknownNode, "end node of link '" + link.id + "'");
    std::vector<Point> points;
    points.reserve(link.vertices.size() + 2);
    points.push_back(position_of(*from));
    points.insert(points.end(), link.vertices.begin(), link.vertices.end());
    points.push_back(position_of(*to));
    return points;
}

void Network::reserve(std::size_t nodes, std::size_t links) {
    nodes_.reserve(nodes);
    node_rank_.reserve(nodes);
    links_.reserve(links);
    link_rank_.reserve(links);
}

Node &Network::add_node(Node node) {
    // All checks come before any change, so a throw leaves the network as it was.
    require_id(node.id);
    if (nodes_.contains(node.id))
        throw ModelError(Status::DuplicateId, "node '" + node.id + "'");
    // Every demand code is validated before any is registered, so a bad later code cannot leave
    // earlier codes registered.
    for (const auto &demand : node.demands)
        require_code(demand.code);
    for (const auto &demand : node.demands)
        ensure_code(demand.code);
    // Any kind other than Junction or Tank goes to the reservoir list.
    auto &list = node.kind == NodeKind::Junction ? junctions_ : node.kind == NodeKind::Tank ? tanks_ : reservoirs_;
    // The rank is the list size before the push plus 1, so the third tank gets rank 3. Rank and
    // position are pushed before the add, so the new entries line up with position nodes_.size().
    node_rank_.push_back(static_cast<int>(list.size()) + 1);
    list.push_back(nodes_.size());
    return nodes_.add(std::move(node));
}

Link &Network::add_link(Link link) {
    require_id(link.id);
    if (links_.contains(link.id))
        throw ModelError(Status::DuplicateId, "link '" + link.id + "'");
    // The from node is checked first, so when both ends are unknown the message names the from
    // node.
    for (const std::string *end : {&link.from, &link.to})
        if (!nodes_.contains(*end))
            throw ModelError(Status::UnknownNode, "'" + *end + "' of link '" + link.id + "'");
    // A link whose two ends are the same node is refused.
    if (link.from == link.to)
        throw ModelError(Status::SameEndNodes, "link '" + link.id + "'");
    // Any kind other than Pipe or Pump goes to the valve list.
    auto &list = link.kind == LinkKind::Pipe ? pipes_ : link.kind == LinkKind::Pump ? pumps_ : valves_;
    link_rank_.push_back(static_cast<int>(list.size()) + 1);
    list.push_back(links_.size());
    return links_.add(std::move(link));
}

std::string Network::node_user(std::string_view id) const {
    // Links are searched first, then controls (reported by 1-based number), then rules. Only the
    // first user found is returned.
    for (const auto &link : links_)
        if (link.from == id || link.to == id)
            return "link '" + link.id + "'";
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].node == id)
            return "control " + std::to_string(i + 1);
    for (const auto &rule : rules)
        if (rule_names(rule, true, std::string(id)))
            return "rule '" + rule.id + "'";
    return {};
}

std::string Network::link_user(std::string_view id) const {
    // No link depends on another link, so only controls and rules can block a removal.
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].link == id)
            return "control " + std::to_string(i + 1);
    for (const auto &rule : rules)
        if (rule_names(rule, false, std::string(id)))
            return "rule '" + rule.id + "'";
    return {};
}

void Network::remove_node(std::string_view id) {
    const auto pos = nodes_.find(id);
    if (!pos)
        throw ModelError(Status::UnknownNode, "'" + std::string(id) + "'");
    // The user check runs before any detaching, so a refused removal changes nothing.
    if (const std::string user = node_user(id); !user.empty())
        throw ModelError(Status::ElementInUse, "node '" + std::string(id) + "' is used by " + user);
    for (auto &zone : zones)
        drop(zone.nodes, id);
    for (auto &selection : selections)
        if (is_node_type(selection.type))
            drop(selection.members, id);
    // Series are matched by family too, so a link sharing the id keeps its series.
    std::erase_if(series, [&](const MeasuredSeries &s) { return s.family == ElementType::Node && s.element == id; });
    nodes_.erase(*pos);
    // After the erase, the stored positions and ranks no longer fit the registry, so they are
    // rebuilt from scratch.
    rebuild_kinds();
}

void Network::remove_link(std::string_view id) {
    const auto pos = links_.find(id);
    if (!pos)
        throw ModelError(Status::UnknownLink, "'" + std::string(id) + "'");
    if (const std::string user = link_user(id); !user.empty())
        throw ModelError(Status::ElementInUse, "link '" + std::string(id) + "' is used by " + user);
    for (auto &selection : selections)
        if (!is_node_type(selection.type))
            drop(selection.members, id);
    std::erase_if(series, [&](const MeasuredSeries &s) { return s.family == ElementType::Link && s.element == id; });
    links_.erase(*pos);
    rebuild_kinds();
}

void Network::rebuild_kinds() {
    for (auto *list : {&junctions_, &tanks_, &reservoirs_, &pipes_, &pumps_, &valves_})
        list->clear();
    node_rank_.clear();
    link_rank_.clear();
    // The rank is the list size after the push, which makes it 1-based. For nodes J, T, J this
    // gives junctions_ {0, 2}, tanks_ {1} and node_rank_ {1, 1, 2}.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const NodeKind kind = nodes_[i].kind;
        auto &list = kind == NodeKind::Junction ? junctions_ : kind == NodeKind::Tank ? tanks_ : reservoirs_;
        list.push_back(i);
        node_rank_.push_back(static_cast<int>(list.size()));
    }
    for (std::size_t i = 0; i < links_.size(); ++i) {
        const LinkKind kind = links_[i].kind;
        auto &list = kind == LinkKind::Pipe ? pipes_ : kind == LinkKind::Pump ? pumps_ : valves_;
        list.push_back(i);
        link_rank_.push_back(static_cast<int>(list.size()));
    }
}

std::size_t Network::count(ElementType type) const {
    switch (type) {
    // Node and Link give the registry totals; every other type uses its kind list.
    case ElementType::Link: return links_.size();
    case ElementType::Node: return nodes_.size();
    case ElementType::Tank: return tanks_.size();
    case ElementType::Reservoir: return reservoirs_.size();
    case ElementType::Junction: return junctions_.size();
    case ElementType::Pipe: return pipes_.size();
    case ElementType::Pump: return pumps_.size();
    case ElementType::Valve: return valves_.size();
    }
    return 0;
}

// Node and Link give the position plus 1 in the whole registry, and kind types give the rank. For
// J, T, J, the third node is Node 3 but Junction 2. A missing id, or a type that does not hold the
// element's kind, gives 0.
int Network::number(ElementType type, std::string_view id) const {
    if (is_node_type(type)) {
        const auto pos = nodes_.find(id);
        if (!pos || !type_holds(type, nodes_[*pos].kind))
            return 0;
        return type == ElementType::Node ? static_cast<int>(*pos) + 1 : node_rank_[*pos];
    }
    const auto pos = links_.find(id);
    if (!pos || !type_holds(type, links_[*pos].kind))
        return 0;
    return type == ElementType::Link ? static_cast<int>(*pos) + 1 : link_rank_[*pos];
}

std::optional<std::size_t> Network::position(ElementType type, int number) const {
    // Checking against count(type) keeps the index inside the chosen list. For J, T, J,
    // position(Junction, 2) returns junctions_[1], which is 2.
    if (number < 1 || static_cast<std::size_t>(number) > count(type))
        return std::nullopt;
    const auto index = static_cast<std::size_t>(number - 1);
    switch (type) {
    case ElementType::Link:
    case ElementType::Node: return index;
    case ElementType::Tank: return tanks_[index];
    case ElementType::Reservoir: return reservoirs_[index];
    case ElementType::Junction: return junctions_[index];
    case ElementType::Pipe: return pipes_[index];
    case ElementType::Pump: return pumps_[index];
    case ElementType::Valve: return valves_[index];
    }
    return std::nullopt;
}

void Network::ensure_code(const std::string &code) {
    // A bad code throws before anything is added. An existing code is left as it is, and a new one
    // gets an empty description.
    require_code(code);
    if (!codes.contains(code))
        codes.add({code, {}});
}

const MeasuredSeries *Network::find_series(ElementType family, std::string_view element, int attribute) const {
    // The search is linear and returns the first match.
    for (const auto &s : series)
        if (s.family == family && s.element == element && s.attribute == attribute)
            return &s;
    return nullptr;
}

bool Network::operator==(const Network &other) const {
    // The per-kind lists and ranks are left out of the comparison because they derive from nodes_
    // and links_.
    return nodes_ == other.nodes_ && links_ == other.links_ && patterns == other.patterns && curves == other.curves &&
           codes == other.codes && zones == other.zones && selections == other.selections && rules == other.rules &&
           controls == other.controls && series == other.series;
}

std::optional<std::string> curve_type_keyword(std::string_view word) {
    // Keywords are tried in this order, and a word only needs to start with one. For example,
    // "HEADLOSSES" gives "HEADLOSS". The upper-case keyword is returned, and a word shorter than a
    // keyword never matches it.
    for (const std::string_view type : {"PUMP", "EFFIC", "VOLUME", "HEADLOSS", "GENERIC", "VALVE"})
        if (word.size() >= type.size() && iequals(word.substr(0, type.size()), type))
            return std::string(type);
    return std::nullopt;
}

} // namespace pyqul::model
