// result_cursor.cpp - list-valued attributes of links and tanks.
#include "core/result_cursor.hpp"

#include <string>

#include "model/attributes.hpp"
#include "model/status.hpp"

namespace pyqul::standin {

namespace {

using model::AttrId;
using model::ModelError;
using model::Status;

// An unknown or empty curve name gives an empty list rather than an error.
std::vector<ListPair> curve_pairs(const model::Network &network, const std::string &curve) {
    std::vector<ListPair> pairs;
    if (const model::Curve *found = network.curves.get(curve))
        for (const model::Point &p : found->points)
            pairs.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return pairs;
}

// Each factor is paired with the start of its pattern period, so with a 3600 s pattern step the
// third factor (k = 2) is placed at 7200 s; an unknown pattern gives an empty list.
std::vector<ListPair> pattern_pairs(const model::Project &project, const std::string &pattern) {
    std::vector<ListPair> pairs;
    if (const model::Pattern *found = project.network.patterns.get(pattern))
        for (std::size_t k = 0; k < found->factors.size(); ++k)
            pairs.push_back({static_cast<float>(static_cast<double>(k) * project.settings.times.pattern_step),
                             static_cast<float>(found->factors[k])});
    return pairs;
}

} // namespace

std::vector<ListPair> list_attribute(const model::Project &project, bool tank, std::string_view id,
                                     std::string_view attr) {
    const model::Network &network = project.network;
    const model::AttributeInfo *info = model::find_attribute(attr);
    // The element is checked before the attribute, so an unknown tank is reported ahead of an
    // unknown attribute name.
    if (tank) {
        const model::Node *node = network.nodes().get(id);
        if (!node || node->kind != model::NodeKind::Tank)
            throw ModelError(Status::UnknownNode, std::string(id));
        if (!info)
            throw ModelError(Status::UnknownAttribute, std::string(attr));
        // CURVE is the only attribute accepted for a tank, and it reads the tank's volume curve.
        if (info->id != AttrId::Curve)
            throw ModelError(Status::AttributeNotApplicable, std::string(info->name));
        return curve_pairs(network, node->volume_curve);
    }
    const model::Link *link = network.links().get(id);
    if (!link)
        throw ModelError(Status::UnknownLink, std::string(id));
    if (!info)
        throw ModelError(Status::UnknownAttribute, std::string(attr));
    // `applies_to` looks at the link's kind, so CURVE answers for kinds that carry a curve and
    // PATTERN for kinds that carry a pattern, and every other combination falls through to
    // AttributeNotApplicable.
    if (info->id == AttrId::Curve && model::applies_to(*info, link->kind))
        return curve_pairs(network, link->curve);
    if (info->id == AttrId::Pattern && model::applies_to(*info, link->kind))
        return pattern_pairs(project, link->pattern);
    throw ModelError(Status::AttributeNotApplicable, std::string(info->name));
}

} // namespace pyqul::standin
