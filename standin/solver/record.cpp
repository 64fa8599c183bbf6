// record.cpp - writes one hydraulic solution into the result store, in the model's units and element order.
#include "solver/record.hpp"

#include "solver/curves.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyqul::solver {

namespace {

// A link's setting as the model states it.
double model_setting(const NetworkView &net, const HydraulicState &s, std::size_t k) {
    // s.setting is in internal units. Pipes, check valves and pumps return it as stored, pumps as
    // their speed.
    const double v = s.setting[k];
    switch (net.type[k]) {
    case LinkType::Pipe:
    case LinkType::CheckValve: return v;
    case LinkType::Pump: return v;
    case LinkType::GPV: return 0.0;
    default: break;
    }
    // A valve with no setting reports 0.
    if (v == missing)
        return 0.0;
    switch (net.type[k]) {
    case LinkType::PRV:
    case LinkType::PSV:
    // Pressure-type valves are scaled to model pressure units and FCVs to model flow units; any
    // other valve returns v unscaled.
    case LinkType::PBV: return v * net.units.pressure;
    case LinkType::FCV: return v * net.units.flow;
    default: return v;
    }
}

// The engine's status code of a link: 0 closed, 1 open, 2 a valve that regulates (EPANET
// reports a valve that cannot reach its setting as active too).
float engine_status(LinkType type, LinkStatus status) {
    if (is_closed(status))
        return 0.0f;
    // Pumps and pipes in these statuses report 1; only valves get 2.
    const bool regulating =
        status == LinkStatus::Active || status == LinkStatus::XFcv || status == LinkStatus::XPressure;
    return is_valve(type) && regulating ? 2.0f : 1.0f;
}

} // namespace

double pump_power(const NetworkView &net, const HydraulicState &s, std::size_t k) {
    // A closed pump, or one at zero or negative speed, draws no power. This also keeps the
    // division by speed below away from zero.
    if (is_closed(s.status[k]) || s.setting[k] <= 0.0)
        return 0.0;
    const Pump &pump = net.pumps[static_cast<std::size_t>(net.pump_of_link[k])];
    const double q = std::abs(s.flow[k]);
    const double dh = std::abs(s.head[net.from[k]] - s.head[net.to[k]]);
    const double speed = s.setting[k];
    double e = net.options.global_efficiency;
    if (pump.efficiency_curve >= 0)
        e = interpolate(net.curves[static_cast<std::size_t>(pump.efficiency_curve)], q / speed * net.units.flow);
    // Efficiency lost to running off full speed: for e = 75 and speed 0.5, (1/0.5)^0.1 ≈ 1.072
    // gives 100 - 25 × 1.072 ≈ 73.2, and the clamp keeps it within 1..100.
    e = std::clamp(100.0 - (100.0 - e) * std::pow(1.0 / speed, 0.1), 1.0, 100.0);
    return dh * q * net.options.specific_gravity / 8.814 / (e / 100.0) * 0.7457;
}

void record_solution(const NetworkView &net, const HydraulicState &s, std::int64_t seconds, ResultStore &store) {
    const Units &u = net.units;
    // append_step zero-fills the step, so anything left unwritten stays 0. That covers deficit at
    // non-junctions, level and volume at nodes without a tank index, velocity of pumps, loss of
    // closed links and energy of non-pumps.
    const std::size_t step = store.append_step(seconds);
    auto head = store.nodes_at(NodeQuantity::Head, step);
    auto pressure = store.nodes_at(NodeQuantity::Pressure, step);
    auto demand = store.nodes_at(NodeQuantity::Demand, step);
    auto deficit = store.nodes_at(NodeQuantity::DemandDeficit, step);
    auto level = store.nodes_at(NodeQuantity::Level, step);
    auto volume = store.nodes_at(NodeQuantity::Volume, step);
    for (std::size_t i = 0; i < net.nodes; ++i) {
        // Node values go to their model position; link values below are written at index k itself.
        const std::size_t pos = net.node_model_pos[i];
        const double h = s.head[i];
        head[pos] = static_cast<float>(h * u.length);
        // Pressure is head above elevation, scaled by the pressure unit factor.
        pressure[pos] = static_cast<float>((h - net.elevation[i]) * u.pressure);
        demand[pos] = static_cast<float>(s.node_demand[i] * u.flow);
        if (net.is_junction(i))
            deficit[pos] = static_cast<float>((s.full_demand[i] - s.demand_flow[i]) * u.flow);
        if (const int t = net.tank_of_node[i]; t >= 0) {
            level[pos] = static_cast<float>((h - net.elevation[i]) * u.length);
            volume[pos] = static_cast<float>(s.tank_volume[static_cast<std::size_t>(t)] * u.volume);
        }
    }
    auto flow = store.links_at(LinkQuantity::Flow, step);
    auto velocity = store.links_at(LinkQuantity::Velocity, step);
    auto loss = store.links_at(LinkQuantity::HeadLoss, step);
    auto status = store.links_at(LinkQuantity::Status, step);
    auto setting = store.links_at(LinkQuantity::Setting, step);
    auto energy = store.links_at(LinkQuantity::Energy, step);
    for (std::size_t k = 0; k < net.links; ++k) {
        const bool closed = is_closed(s.status[k]);
        // A closed link reports zero flow whatever s.flow holds.
        const double q = closed ? 0.0 : s.flow[k];
        const double dh = s.head[net.from[k]] - s.head[net.to[k]];
        flow[k] = static_cast<float>(q * u.flow);
        const double d = net.diameter[k];
        if (net.type[k] != LinkType::Pump && d > 0.0)
            velocity[k] = static_cast<float>(std::abs(q) / (std::numbers::pi * d * d / 4.0) * u.length);
        if (!closed)
            loss[k] = static_cast<float>((net.type[k] == LinkType::Pump ? dh : std::abs(dh)) * u.length);
        status[k] = engine_status(net.type[k], s.status[k]);
        setting[k] = static_cast<float>(model_setting(net, s, k));
        if (net.type[k] == LinkType::Pump)
            energy[k] = static_cast<float>(pump_power(net, s, k));
    }
}

} // namespace pyqul::solver
