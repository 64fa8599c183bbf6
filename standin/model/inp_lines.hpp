// inp_lines.hpp - the line forms of the network-file sections that define elements, both ways.
#pragma once

#include "model/network.hpp"
#include "model/settings.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pyqul::model {

// Parses the tokens of a [JUNCTIONS], [RESERVOIRS] or [TANKS] line ("id field...") into a
// node of that kind, checking the patterns and curves it names against `network`.
Node parse_node_line(NodeKind kind, const std::vector<std::string> &tokens, const Network &network);

// Parses the tokens of a [PIPES], [PUMPS] or [VALVES] line into a link of that kind,
// checking its end nodes, patterns and curves against `network`.
Link parse_link_line(LinkKind kind, const std::vector<std::string> &tokens, const Network &network);

// The line of a node in its section; parse_node_line reads it back to the same node,
// except for demands that need the [DEMANDS] section (see junction_demand_inline).
std::string node_line(const Node &node);

// The line of a link in its section; status of pumps and valves goes to [STATUS].
std::string link_line(const Link &link);

// True when a junction's demands fit its [JUNCTIONS] line: one demand of the default code.
bool junction_demand_inline(const Node &node);

// Keyword of a link status ("OPEN", "CLOSED", "ACTIVE").
std::string_view link_status_keyword(LinkStatus status);

// Keyword of a valve type ("PRV", ...).
std::string_view valve_type_keyword(ValveType type);

// The valve type of a keyword (any case), or nothing.
std::optional<ValveType> valve_type_from_keyword(std::string_view keyword);

// Gives a pipe read without length, diameter or roughness (left 0) EPANET's defaults for
// the model's units and head-loss formula: 330 ft or 100 m, 10 in or 254 mm, and a
// roughness of 130 (H-W), 0.0005 (D-W) or 0.01 (C-M).
void complete_pipe(Link &link, const Settings &settings);

} // namespace pyqul::model
