// link_geometry.hpp - node positions and link polylines, as the engine's geometry calls answer them.
#pragma once

#include "geometry.hpp"
#include "model/network.hpp"
#include "model/project.hpp"
#include "model/status.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace pyqul::standin {

// A node's place: its map position, its elevation (a reservoir's total head) and the height
// of water above that elevation: a tank's initial level, 0 for junctions and reservoirs.
struct NodePlace {
    model::Point point;
    double z = 0.0;
    double dz = 0.0;
};

// How a profile gives an attribute along a link.
enum class ProfileValues {
    AtPoint,   // its value at each point
    FromStart, // what it gathers from the start to each point (see link_profile)
};

// The polyline of a link with, at each point, an elevation and an attribute value.
struct LinkProfile {
    std::vector<model::Point> points; // start node, bends, end node
    std::vector<double> z;
    std::vector<double> values;
};

// The bounding box of a link's polyline.
struct Box {
    double xmin = 0.0;
    double xmax = 0.0;
    double ymin = 0.0;
    double ymax = 0.0;
};

// Place of node `id`; UnknownNode when there is no such node.
model::Status node_place(const model::Network &network, std::string_view id, NodePlace &place) noexcept;

// Number of bends of the link of a number within type 1 (all links), at most 32767;
// 0 when no link has that number.
short bend_count(const model::Network &network, int number) noexcept;

// Profile of link `id` for attribute `attr` (keyword or long name; empty: every value 0).
//  1. Points: the link's polyline. Each point has its fraction t of the map length from the
//     start (0 at the start node, 1 at the end node; when the points all coincide, 0 but 1
//     at the end node).
//  2. z: (1 - t) * z_start + t * z_end, the end nodes' elevations.
//  3. Values of an attribute of the link (LENGTH, FLOW, HEADLOSS, ...): AtPoint gives the
//     link's value v at every point, FromStart the share t * v gathered from the start.
//     Values of an attribute of both end nodes (HEAD, PRESSURE, ...): AtPoint gives
//     (1 - t) * a + t * b, FromStart the change from the start t * (b - a).
// Fails with UnknownLink, UnknownAttribute, or AttributeNotApplicable for a text attribute
// or one that applies neither to the link nor to both its end nodes.
model::Status link_profile(const model::Project &project, std::string_view id, std::string_view attr,
                           ProfileValues mode, LinkProfile &profile) noexcept;

// Bounding box of the polyline of link `id`; UnknownLink when there is no such link.
model::Status link_box(const model::Network &network, std::string_view id, Box &box) noexcept;

// Distance from (x, y) to the polyline of link `id`, with the lengths along it from its
// start to the nearest point (s1) and from there to its end (s2); UnknownLink as above.
model::Status link_distance(const model::Network &network, std::string_view id, double x, double y,
                            utility::PolylineDistance &distance) noexcept;

// The node paired with node `id`: for a node with exactly one link, the node at that link's
// other end; empty for a node with no link or several. UnknownNode when there is no such node.
model::Status symmetric_node(const model::Network &network, std::string_view id, std::string &partner) noexcept;

} // namespace pyqul::standin
