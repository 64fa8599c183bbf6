// quality_from_model.cpp - the water-quality part of the solver's network view, read from the model.
#include "solver/quality_from_model.hpp"

#include "model/project.hpp"
#include "model/text.hpp"
#include "solver/failure.hpp"
#include "solver/from_model.hpp"

#include <algorithm>
#include <stdexcept>

namespace pyqul::solver {

namespace {

// The model's enumerations in the solver's terms, indexed by the model's values.
constexpr QualityKind quality_kinds[] = {QualityKind::None, QualityKind::Chemical, QualityKind::Age,
                                         QualityKind::Trace};
constexpr MixingModel mixing_models[] = {MixingModel::Mixed, MixingModel::TwoCompartment, MixingModel::Fifo,
                                         MixingModel::Lifo};
constexpr SourceKind source_kinds[] = {SourceKind::Concentration, SourceKind::Mass, SourceKind::Setpoint,
                                       SourceKind::FlowPaced};

template <class To, std::size_t N, class From> To translated(const To (&table)[N], From value) {
    return table[static_cast<std::size_t>(value)];
}

constexpr double reference_diffusivity = 1.3e-8; // ft^2/s, chlorine in water at 20 C
constexpr double square_feet_per_square_metre = 1.0 / (0.3048 * 0.3048);

// A numeric option, or `fallback` when it is not given.
double number_option(const model::Settings &settings, std::string_view key, double fallback) {
    const auto text = settings.option(key);
    return text ? model::parse_number(*text).value_or(fallback) : fallback;
}

// DIFFUSIVITY in ft^2/s: above 1e-4 a multiple of the reference value, else the value itself in
// ft^2/s or m^2/s by the unit system, as EPANET reads it; 0 turns the mass-transfer limit off.
double diffusivity_of(const model::Settings &settings, bool us) {
    const double given = number_option(settings, "DIFFUSIVITY", 1.0);
    if (given > 1e-4)
        return given * reference_diffusivity;
    return us ? given : given * square_feet_per_square_metre;
}

// The solver index of a node given by identifier.
std::size_t solver_node(const model::Network &network, const NetworkView &view, const std::string &id) {
    const auto pos = network.nodes().find(id);
    const auto at = pos ? std::find(view.node_model_pos.begin(), view.node_model_pos.end(), *pos)
                        : view.node_model_pos.end();
    if (at == view.node_model_pos.end())
        throw std::logic_error("trace node '" + id + "' is not in the network"); // the model refuses it earlier
    return static_cast<std::size_t>(at - view.node_model_pos.begin());
}

} // namespace

QualityView quality_view_of(const model::Project &project, const NetworkView &view) {
    const model::Network &network = project.network;
    const model::Settings &settings = project.settings;
    const model::Reactions &reactions = settings.reactions;
    QualityView q;
    const model::QualityOption option = model::quality_option(settings);
    q.kind = translated(quality_kinds, option.type);
    if (q.kind == QualityKind::Trace)
        q.trace_node = solver_node(network, view, option.trace_node);
    q.tolerance = number_option(settings, "TOLERANCE", 0.01);
    q.diffusivity = diffusivity_of(settings, view.units.us);
    q.bulk_order = reactions.bulk_order;
    q.wall_order = reactions.wall_order;
    q.tank_order = reactions.tank_order;
    q.limiting = reactions.limiting_potential;
    q.step = step_within(settings.times.quality_step, view.times.hydraulic_step);

    for (std::size_t i = 0; i < view.nodes; ++i) {
        const model::Node &node = network.nodes()[view.node_model_pos[i]];
        q.initial.push_back(node.initial_quality);
        if (node.source)
            q.sources.push_back({i, translated(source_kinds, node.source->type), node.source->strength,
                                 pattern_index(network, node.source->pattern)});
    }
    const std::string headloss = settings.option("HEADLOSS").value_or("H-W");
    for (const auto &link : network.links()) {
        q.bulk.push_back(model::pipe_bulk(link, reactions));
        q.wall.push_back(model::pipe_wall(link, reactions, headloss));
    }
    for (const Tank &tank : view.tanks) {
        const model::Node &node = network.nodes()[view.node_model_pos[tank.node]];
        q.tank_bulk.push_back(model::tank_bulk(node, reactions));
        q.mixing.push_back(translated(mixing_models, node.mixing));
        q.mixing_fraction.push_back(node.mixing_fraction);
    }
    return q;
}

} // namespace pyqul::solver
