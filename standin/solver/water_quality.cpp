// water_quality.cpp - the water-quality simulation over the hydraulic solutions: water carried
// along links in parcels, mixed at nodes and in tanks, changed by reactions and sources.
#include "solver/water_quality.hpp"

#include <algorithm>
#include <cmath>

namespace pyqul::solver {

namespace {

// Below this flow (0.005 gpm, in cfs) a link counts as stagnant and a source as idle.
constexpr double stagnant_flow = 0.005 / 448.831;
constexpr double trace_full = 100.0;
constexpr double quarter_pi = 0.785398; // the volume of a pipe, as EPANET rounds it

} // namespace

WaterQuality::WaterQuality(const NetworkView &net) : net_(net), reactions_(net) {
    const QualityView &q = net.quality;
    concentration_ = q.kind == QualityKind::Chemical ? litres_per_cubic_foot : 1.0;
    tolerance_ = q.tolerance * concentration_;
    age_ = q.kind == QualityKind::Age;

    quality_.resize(net.nodes);
    for (std::size_t n = 0; n < net.nodes; ++n)
        quality_[n] = q.kind == QualityKind::Trace ? (n == q.trace_node ? trace_full : 0.0) : q.initial[n] * concentration_;

    adjacent_start_.assign(net.nodes + 1, 0);
    for (std::size_t k = 0; k < net.links; ++k) {
        ++adjacent_start_[net.from[k] + 1];
        ++adjacent_start_[net.to[k] + 1];
    }
    for (std::size_t n = 0; n < net.nodes; ++n)
        adjacent_start_[n + 1] += adjacent_start_[n];
    adjacent_.resize(adjacent_start_.back());
    std::vector<std::size_t> fill(adjacent_start_.begin(), adjacent_start_.end() - 1);
    for (std::size_t k = net.links; k-- > 0;) {
        adjacent_[fill[net.from[k]]++] = k;
        adjacent_[fill[net.to[k]]++] = k;
    }

    // Pipes start full of their downstream node's water; other links hold none.
    links_.resize(net.links);
    for (std::size_t k = 0; k < net.links; ++k)
        if (net.type[k] == LinkType::Pipe)
            pool_.push_back(links_[k], quarter_pi * net.diameter[k] * net.diameter[k] * net.length[k],
                            quality_[net.to[k]]);
    tanks_.resize(net.tanks.size());
    for (std::size_t t = 0; t < net.tanks.size(); ++t) {
        const Tank &tank = net.tanks[t];
        tanks_[t].model = q.mixing[t];
        tanks_[t].max_volume = tank.vmax;
        // A tank starts with its own initial quality, also in a trace (where nodes start at 0).
        fill_tank(pool_, tanks_[t], tank.v0, q.initial[tank.node] * concentration_, q.mixing_fraction[t]);
    }

    flow_.assign(net.links, 0.0);
    direction_.assign(net.links, 0);
    demand_.assign(net.nodes, 0.0);
    source_strength_.assign(q.sources.size(), 0.0);
    source_of_node_.assign(net.nodes, -1);
    for (std::size_t i = 0; i < q.sources.size(); ++i)
        source_of_node_[q.sources[i].node] = static_cast<int>(i);
}

void WaterQuality::at_solution(std::int64_t seconds, const HydraulicState &s) {
    if (started_) {
        const std::int64_t end = std::min(seconds, net_.times.duration);
        const std::int64_t step = std::max<std::int64_t>(net_.quality.step, 1);
        while (time_ < end) {
            const std::int64_t dt = std::min(step, end - time_);
            transport(static_cast<double>(dt));
            time_ += dt;
        }
    }
    take_flows(seconds, s);
    started_ = true;
}

// Takes the flows of a solution as single-precision values, turns around the water of links
// whose flow reversed, and orders the nodes again when a direction changed. A link that
// reverses through a stagnant step keeps its water's order.
void WaterQuality::take_flows(std::int64_t seconds, const HydraulicState &s) {
    bool changed = !started_;
    for (std::size_t k = 0; k < net_.links; ++k) {
        const double q = is_closed(s.status[k]) ? 0.0 : static_cast<double>(static_cast<float>(s.flow[k]));
        flow_[k] = q;
        const std::int8_t d = std::abs(q) < stagnant_flow ? 0 : (q > 0.0 ? 1 : -1);
        if (d != direction_[k]) {
            if (d * direction_[k] < 0)
                pool_.reverse(links_[k]);
            direction_[k] = d;
            changed = true;
        }
    }
    for (std::size_t n = 0; n < net_.nodes; ++n)
        demand_[n] = static_cast<double>(static_cast<float>(s.node_demand[n]));
    if (changed)
        sort_nodes();
    reactions_.follow_flows(flow_);

    const auto &sources = net_.quality.sources;
    const std::int64_t period = (seconds + net_.times.pattern_start) / net_.times.pattern_step;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const QualitySource &src = sources[i];
        const double base = src.kind == SourceKind::Mass ? src.strength / 60.0 : src.strength * concentration_;
        source_strength_[i] = base * net_.pattern_factor(src.pattern, period);
    }
}

// Orders the nodes so that each comes after the nodes that flow into it; where the flow goes
// round a loop, the loop is broken at a neighbour of the most recently ordered nodes.
void WaterQuality::sort_nodes() {
    std::vector<int> inflows(net_.nodes, 0);
    for (std::size_t k = 0; k < net_.links; ++k)
        if (direction_[k] != 0)
            ++inflows[downstream(k)];
    std::vector<std::size_t> ready;
    for (std::size_t n = 0; n < net_.nodes; ++n)
        if (inflows[n] == 0)
            ready.push_back(n);
    order_.clear();
    while (order_.size() < net_.nodes) {
        if (ready.empty()) {
            std::size_t pick = net_.nodes;
            for (std::size_t i = order_.size(); i-- > 0 && pick == net_.nodes;)
                for (std::size_t a = adjacent_start_[order_[i]]; a < adjacent_start_[order_[i] + 1]; ++a) {
                    const std::size_t k = adjacent_[a];
                    const std::size_t other = net_.from[k] == order_[i] ? net_.to[k] : net_.from[k];
                    if (inflows[other] > 0) {
                        pick = other;
                        break;
                    }
                }
            if (pick == net_.nodes)
                pick = static_cast<std::size_t>(
                    std::find_if(inflows.begin(), inflows.end(), [](int c) { return c > 0; }) - inflows.begin());
            inflows[pick] = 0;
            ready.push_back(pick);
        }
        const std::size_t n = ready.back();
        ready.pop_back();
        order_.push_back(n);
        for (std::size_t a = adjacent_start_[n]; a < adjacent_start_[n + 1]; ++a) {
            const std::size_t k = adjacent_[a];
            if (direction_[k] != 0 && upstream(k) == n && --inflows[downstream(k)] == 0)
                ready.push_back(downstream(k));
        }
    }
}

// Moves the water over one quality step: reactions first, then node by node in flow order the
// water arriving through each inflowing link mixes at the node and leaves through the others.
void WaterQuality::transport(double dt) {
    reactions_.react(pool_, links_, tanks_, dt);
    if (age_) {
        // Everything held ages by dt; reservoirs supply water of their own constant age.
        age_clock_ += dt / 3600.0;
        for (std::size_t n = net_.junctions; n < net_.nodes; ++n)
            if (net_.tank_of_node[n] < 0)
                quality_[n] = net_.quality.initial[n] - age_clock_;
    }
    for (const std::size_t n : order_) {
        double in_volume = 0.0, in_mass = 0.0, out_volume = 0.0;
        for (std::size_t a = adjacent_start_[n]; a < adjacent_start_[n + 1]; ++a) {
            const std::size_t k = adjacent_[a];
            const double v = std::abs(flow_[k]) * dt;
            if (downstream(k) != n) {
                out_volume += v;
            } else if (v > 0.0) {
                const Withdrawal w = pool_.take_front(links_[k], v);
                in_volume += w.volume;
                in_mass += w.mass - w.volume * unaged(k);
            }
        }
        if (net_.is_junction(n)) {
            out_volume += std::max(0.0, demand_[n]) * dt;
            quality_[n] = junction_quality(n, in_volume, in_mass, dt);
        } else if (const int t = net_.tank_of_node[n]; t >= 0) {
            quality_[n] = mix_tank(pool_, tanks_[static_cast<std::size_t>(t)], {in_volume, in_mass, out_volume},
                                   tolerance_, quality_[n]);
        }
        const double released = released_quality(n, out_volume, dt);
        for (std::size_t a = adjacent_start_[n]; a < adjacent_start_[n + 1]; ++a) {
            const std::size_t k = adjacent_[a];
            if (upstream(k) == n)
                pool_.add(links_[k], std::abs(flow_[k]) * dt, released + unaged(k), tolerance_);
        }
    }
}

// A junction's water: what flowed in, diluted by any external inflow (a negative demand). With
// nothing flowing in, reacting water takes the mean of the water beside it in its links.
double WaterQuality::junction_quality(std::size_t n, double in_volume, double in_mass, double dt) const {
    const double external = std::max(0.0, -demand_[n]) * dt; // new water: no mass, age 0
    const double volume = in_volume + external;
    if (volume > 0.0)
        return (in_mass - external * age_clock_) / volume;
    if (!reactions_.active())
        return quality_[n];
    double sum = 0.0;
    int count = 0;
    for (std::size_t a = adjacent_start_[n]; a < adjacent_start_[n + 1]; ++a) {
        const std::size_t k = adjacent_[a];
        if (!links_[k].empty()) {
            sum += at_node_end(n, k);
            ++count;
        }
    }
    return count > 0 ? sum / count : -age_clock_; // no water beside it either: 0 (new water)
}

// Quality of the parcel of link k that touches node n.
double WaterQuality::at_node_end(std::size_t n, std::size_t k) const {
    return pool_[downstream(k) == n ? links_[k].front : links_[k].back].quality - unaged(k);
}

// The quality of the water node n releases into its outflowing links, after its source (or the
// traced node's mark) acted on it.
double WaterQuality::released_quality(std::size_t n, double out_volume, double dt) {
    const QualityView &q = net_.quality;
    const bool junction = net_.is_junction(n);
    const bool tank = net_.tank_of_node[n] >= 0;
    if (q.kind == QualityKind::Trace) {
        if (n != q.trace_node)
            return quality_[n];
        quality_[n] = trace_full; // the traced node itself, a tank too, is all its own water
        return trace_full;
    }
    const int i = source_of_node_[n];
    if (q.kind != QualityKind::Chemical || i < 0)
        return quality_[n];
    const QualitySource &src = q.sources[static_cast<std::size_t>(i)];
    if (src.strength == 0.0 || out_volume / dt <= stagnant_flow)
        return quality_[n];
    const double strength = source_strength_[static_cast<std::size_t>(i)];
    double added = 0.0;
    switch (src.kind) {
    case SourceKind::Concentration:
        added = !junction ? strength : demand_[n] < 0.0 ? strength * -demand_[n] * dt / out_volume : 0.0;
        break;
    case SourceKind::Mass: added = strength * dt / out_volume; break;
    case SourceKind::Setpoint: added = std::max(0.0, strength - quality_[n]); break;
    case SourceKind::FlowPaced: added = strength; break;
    }
    if (tank)
        return quality_[n] + added;
    quality_[n] = junction ? quality_[n] + added : added;
    return quality_[n];
}

void WaterQuality::record(ResultStore &store, std::size_t step) const {
    auto nodes = store.nodes_at(NodeQuantity::Quality, step);
    for (std::size_t n = 0; n < net_.nodes; ++n)
        nodes[net_.node_model_pos[n]] = static_cast<float>(quality_[n] / concentration_ + age_clock_);
    // A link's quality: the mean of its water, or of its end nodes when it holds none.
    auto links = store.links_at(LinkQuantity::Quality, step);
    for (std::size_t k = 0; k < net_.links; ++k) {
        const Withdrawal held = pool_.contents(links_[k]);
        const double c = held.volume > 0.0 ? held.mass / held.volume - unaged(k)
                                           : (quality_[net_.from[k]] + quality_[net_.to[k]]) / 2.0;
        links[k] = static_cast<float>(c / concentration_ + age_clock_);
    }
}

} // namespace pyqul::solver
