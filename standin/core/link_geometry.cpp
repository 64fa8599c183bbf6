// link_geometry.cpp - node positions and link polylines, as the engine's geometry calls answer them.
#include "core/link_geometry.hpp"

#include "model/access.hpp"
#include "model/attributes.hpp"

#include <algorithm>
#include <climits>

namespace pyqul::standin {

namespace {

using model::ModelError;
using model::Status;

// The link of identifier `id`, or UnknownLink.
const model::Link &require_link(const model::Network &network, std::string_view id) {
    // A ModelError thrown here ends the guarded lambda, and its status, UnknownLink here, is what
    // the public geometry call returns.
    const model::Link *link = network.links().get(id);
    if (!link)
        throw ModelError(Status::UnknownLink, "'" + std::string(id) + "'");
    return *link;
}

// The node of identifier `id`, or UnknownNode.
const model::Node &require_node(const model::Network &network, std::string_view id) {
    const model::Node *node = network.nodes().get(id);
    if (!node)
        throw ModelError(Status::UnknownNode, "'" + std::string(id) + "'");
    return *node;
}

// The element of identifier `id` in `family` (Node or Link), for attribute reads.
model::ElementRef require_ref(const model::Network &network, model::ElementType family, std::string_view id) {
    const auto ref = model::find_element(network, family, id);
    if (!ref)
        throw ModelError(family == model::ElementType::Node ? Status::UnknownNode : Status::UnknownLink,
                         "'" + std::string(id) + "'");
    return *ref;
}

// Fraction of the map length from the start to each point (step 1 of link_profile). The
// lengths are summed as dist_to_poly sums them, so the end point is exactly 1.
std::vector<double> fractions(const std::vector<model::Point> &points) {
    // run[k] is the map length from the first point to point k. For points (0,0), (3,4), (3,10),
    // run is 0, 5, 11 and the fractions are 0, 5/11, 1.
    std::vector<double> run(points.size(), 0.0);
    for (std::size_t k = 1; k < points.size(); ++k)
        run[k] = run[k - 1] + utility::dist(points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
    const double total = run.back();
    for (std::size_t k = 0; k < run.size(); ++k)
        run[k] = total > 0.0 ? run[k] / total : (k + 1 == run.size() ? 1.0 : 0.0);
    return run;
}

// Linear interpolation that gives a at t = 0 and b at t = 1 exactly.
double between(double a, double b, double t) { return (1.0 - t) * a + t * b; }

// What a value gathers up to fraction t, `total` over the whole link; 0.0 + turns the -0.0
// of a negative total at the start into 0.
double gathered(double total, double t) { return 0.0 + t * total; }

} // namespace

model::Status node_place(const model::Network &network, std::string_view id, NodePlace &place) noexcept {
    return model::guarded([&] {
               const model::Node &node = require_node(network, id);
               place.point = model::position_of(node);
               place.z = node.elevation;
               // Only a tank has water above its elevation. Junctions and reservoirs get 0.
               place.dz = node.kind == model::NodeKind::Tank ? node.initial_level : 0.0;
           })
        .status;
}

short bend_count(const model::Network &network, int number) noexcept {
    // The number counts within type 1, all links. When position finds no link of that number, the
    // result is 0.
    const auto pos = network.position(model::ElementType::Link, number);
    if (!pos)
        return 0;
    // Clamping to SHRT_MAX before the cast stops a very long vertex list from wrapping into a
    // negative short.
    return static_cast<short>(std::min<std::size_t>(network.links()[*pos].vertices.size(), SHRT_MAX));
}

model::Status link_profile(const model::Project &project, std::string_view id, std::string_view attr,
                           ProfileValues mode, LinkProfile &profile) noexcept {
    return model::guarded([&] {
               const model::Network &network = project.network;
               const model::Link &link = require_link(network, id);
               // The profile is built in a local value and moved out only at the end, so any throw
               // leaves the caller's profile untouched.
               LinkProfile result;
               result.points = model::link_polyline(network, link);
               const std::vector<double> t = fractions(result.points);

               const double z_start = require_node(network, link.from).elevation;
               const double z_end = require_node(network, link.to).elevation;
               for (const double tk : t)
                   result.z.push_back(between(z_start, z_end, tk));

               // Values are zero-filled first, which gives the all-zero values for an empty
               // attribute name.
               result.values.assign(t.size(), 0.0);
               if (!attr.empty()) {
                   const model::AttributeInfo *info = model::find_attribute(attr);
                   if (!info)
                       throw ModelError(Status::UnknownAttribute, "'" + std::string(attr) + "'");
                   const model::ElementRef link_ref = require_ref(network, model::ElementType::Link, id);
                   const model::ElementRef from = require_ref(network, model::ElementType::Node, link.from);
                   const model::ElementRef to = require_ref(network, model::ElementType::Node, link.to);
                   // When the attribute applies to the link, it is used and the end nodes' values
                   // are not read. For example, v = 120 at t = 0, 0.5, 1 gives 120, 120, 120 with
                   // AtPoint and 0, 60, 120 with FromStart.
                   if (model::attribute_applies(network, link_ref, *info)) {
                       const double v = model::read_number(project, link_ref, *info);
                       for (std::size_t k = 0; k < t.size(); ++k)
                           result.values[k] = mode == ProfileValues::AtPoint ? v : gathered(v, t[k]);
                   } else {
                       // read_number refuses an end node the attribute does not apply to.
                       const double a = model::read_number(project, from, *info);
                       const double b = model::read_number(project, to, *info);
                       for (std::size_t k = 0; k < t.size(); ++k)
                           result.values[k] =
                               mode == ProfileValues::AtPoint ? between(a, b, t[k]) : gathered(b - a, t[k]);
                   }
               }
               profile = std::move(result);
           })
        .status;
}

model::Status link_box(const model::Network &network, std::string_view id, Box &box) noexcept {
    return model::guarded([&] {
               const std::vector<model::Point> points = model::link_polyline(network, require_link(network, id));
               // The box is seeded with the first point, so its extremes come from real
               // coordinates, not from the zero defaults of Box.
               Box result{points[0].x, points[0].x, points[0].y, points[0].y};
               for (const model::Point &p : points) {
                   result.xmin = std::min(result.xmin, p.x);
                   result.xmax = std::max(result.xmax, p.x);
                   result.ymin = std::min(result.ymin, p.y);
                   result.ymax = std::max(result.ymax, p.y);
               }
               box = result;
           })
        .status;
}

model::Status link_distance(const model::Network &network, std::string_view id, double x, double y,
                            utility::PolylineDistance &distance) noexcept {
    return model::guarded([&] {
               const std::vector<model::Point> points = model::link_polyline(network, require_link(network, id));
               // dist_to_poly takes separate x and y arrays with a point count, so the points are
               // split into two parallel vectors.
               std::vector<double> xs, ys;
               xs.reserve(points.size());
               ys.reserve(points.size());
               for (const model::Point &p : points) {
                   xs.push_back(p.x);
                   ys.push_back(p.y);
               }
               distance = utility::dist_to_poly(x, y, xs.data(), ys.data(), static_cast<int>(points.size()));
           })
        .status;
}

model::Status symmetric_node(const model::Network &network, std::string_view id, std::string &partner) noexcept {
    return model::guarded([&] {
               // This call only refuses an unknown identifier. The node itself is not used
               // afterwards.
               require_node(network, id);
               std::string other;
               int links = 0;
               // Every link is scanned. A link from the node to itself counts once with partner
               // id, and two links to the same neighbour count as two, which gives an empty
               // partner.
               for (const model::Link &link : network.links())
                   if (link.from == id || link.to == id) {
                       ++links;
                       other = link.from == id ? link.to : link.from;
                   }
               partner = links == 1 ? other : std::string();
           })
        .status;
}

} // namespace pyqul::standin
