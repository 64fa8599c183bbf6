// extended_period.cpp - the simulation over time: demands and patterns, controls, rules, tanks and time steps.
#include "solver/extended_period.hpp"

#include "solver/connectivity.hpp"
#include "solver/controls.hpp"
#include "solver/link_orders.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyqul::solver {

// Counts the hydraulic steps in the duration plus the solution at time 0, capped at 100000; for
// example 86400 s at a 3600 s step gives 25. Pattern, report, tank and control events can add
// solutions beyond this count.
std::size_t expected_steps(const NetworkView &net) {
    const auto steps = static_cast<std::size_t>(net.times.duration / net.times.hydraulic_step) + 1;
    return std::min<std::size_t>(steps, 100000);
}

Simulation::Simulation(const NetworkView &net) : net_(net), state_(net), solver_(net) {}

// Resets the state to the network's initial statuses, settings and tank contents, and gives the
// unknowns their starting guesses; run calls it first, so one Simulation can be run more than
// once.
void Simulation::initialise() {
    HydraulicState &s = state_;
    for (std::size_t k = 0; k < net_.links; ++k) {
        s.status[k] = net_.initial_status[k];
        s.setting[k] = net_.initial_setting[k];
        const double d = net_.diameter[k];
        // Closed links start at qzero. A pump starts at its speed setting times its flow q0. Any
        // other link starts at a flow numerically equal to its cross-section area, which is a
        // velocity of one unit per second.
        if (is_closed(s.status[k]))
            s.flow[k] = qzero;
        else if (net_.type[k] == LinkType::Pump)
            s.flow[k] = s.setting[k] * net_.pumps[static_cast<std::size_t>(net_.pump_of_link[k])].q0;
        else
            s.flow[k] = std::numbers::pi * d * d / 4.0;
    }
    // Emitter and leak flows start from small nonzero guesses only at junctions with a nonzero
    // coefficient; a zero coefficient keeps its flow at zero.
    for (std::size_t i = 0; i < net_.junctions; ++i) {
        s.emitter_flow[i] = net_.emitter[i] > 0.0 ? 1.0 : 0.0;
        s.leak_area_flow[i] = net_.leak_area[i] > 0.0 ? 0.001 : 0.0;
        s.leak_expansion_flow[i] = net_.leak_expansion[i] > 0.0 ? 0.001 : 0.0;
    }
    // Junctions come first in the view's order, so this loop covers reservoirs and tanks; the tank
    // loop below then overwrites each tank's head with h0.
    for (std::size_t n = net_.junctions; n < net_.nodes; ++n) {
        s.head[n] = net_.elevation[n];
        s.node_demand[n] = 0.0;
    }
    for (std::size_t t = 0; t < net_.tanks.size(); ++t) {
        s.tank_volume[t] = net_.tanks[t].v0;
        s.head[net_.tanks[t].node] = net_.tanks[t].h0;
    }
}

// The pattern period counts from pattern_start: with pattern_start 0 and a 3600 s pattern step, t
// = 5400 falls in period 1. A junction's demand categories lie in demand_start[i] up to
// demand_start[i+1]. Their sum sets both the full and the delivered demand, and system_demand adds
// up only the positive category demands.
void Simulation::set_demands(std::int64_t t) {
    HydraulicState &s = state_;
    const std::int64_t period = (t + net_.times.pattern_start) / net_.times.pattern_step;
    const double multiplier = net_.options.demand_multiplier;
    s.system_demand = 0.0;
    for (std::size_t i = 0; i < net_.junctions; ++i) {
        double sum = 0.0;
        for (std::size_t c = net_.demand_start[i]; c < net_.demand_start[i + 1]; ++c) {
            const double d = net_.demand_base[c] * net_.pattern_factor(net_.demand_pattern[c], period) * multiplier;
            sum += d;
            if (d > 0.0)
                s.system_demand += d;
        }
        s.full_demand[i] = sum;
        s.demand_flow[i] = sum;
    }
    // The view gives a head pattern only to reservoirs, so tanks are skipped here; a patterned
    // head is the elevation scaled by the factor.
    for (std::size_t n = net_.junctions; n < net_.nodes; ++n)
        if (net_.head_pattern[n] >= 0)
            s.head[n] = net_.elevation[n] * net_.pattern_factor(net_.head_pattern[n], period);
    // Speed patterns reach a pump through order_setting, the same path a control's setting takes.
    for (const Pump &p : net_.pumps)
        if (p.speed_pattern >= 0)
            order_setting(net_, s, p.link, net_.pattern_factor(p.speed_pattern, period));
}

// Shortens dt to the time a filling tank needs to reach vmax or a draining tank needs to reach
// vmin; node_demand at a tank node is its net inflow. For example, 3600 ft³ left to fill at 2 cfs
// gives x = 1800, so a 3600 s step becomes 1800 s. A tank already at its limit, or a time past dt
// + 1 or not positive after rounding, leaves dt as it is.
void Simulation::limit_step_by_tanks(std::int64_t &dt) const {
    const HydraulicState &s = state_;
    for (std::size_t t = 0; t < net_.tanks.size(); ++t) {
        const Tank &tank = net_.tanks[t];
        const double q = s.node_demand[tank.node];
        if (tank.area <= 0.0 || std::abs(q) <= 1e-6)
            continue;
        const double h = s.head[tank.node];
        double v;
        if (q > 0.0 && h < tank.hmax)
            v = tank.vmax - s.tank_volume[t];
        else if (q < 0.0 && h > tank.hmin)
            v = tank.vmin - s.tank_volume[t];
        else
            continue;
        const double x = v / q;
        if (std::abs(x) > static_cast<double>(dt) + 1.0)
            continue;
        const auto candidate = static_cast<std::int64_t>(std::lround(x));
        if (candidate > 0 && candidate < dt)
            dt = candidate;
    }
}

// Adds net inflow times dt to each tank's volume, clamps it to vmax or vmin once it is within one
// second's flow of that limit, and then derives the head from the volume through tank_head.
void Simulation::advance_tanks(std::int64_t dt) {
    HydraulicState &s = state_;
    for (std::size_t t = 0; t < net_.tanks.size(); ++t) {
        const Tank &tank = net_.tanks[t];
        const double q = s.node_demand[tank.node];
        if (tank.area <= 0.0 || std::abs(q) <= 1e-6)
            continue; // a tank without area keeps its level, as a reservoir
        double &v = s.tank_volume[t];
        v += q * static_cast<double>(dt);
        if (v + q >= tank.vmax)
            v = tank.vmax;
        else if (v - q <= tank.vmin)
            v = tank.vmin;
        s.head[tank.node] = tank_head(net_, tank, v);
    }
}

// Moves the tanks rule step by rule step, testing the rules after each; the hydraulic step
// ends early at the first sub-step after which a rule changed a link.
std::int64_t Simulation::step_with_rules(std::int64_t t, std::int64_t dt) {
    // The first sub-step ends at the next multiple of rule_step. With t = 100, rule_step 360 and
    // dt 3600, the sub-steps are 260 s and then 360 s each until t + dt. The return value is the
    // time actually advanced.
    const std::int64_t rule_step = net_.times.rule_step;
    const std::int64_t end = t + dt;
    std::int64_t clock = t;
    std::int64_t sub = std::min(rule_step - t % rule_step, dt);
    while (sub > 0) {
        advance_tanks(sub);
        clock += sub;
        if (apply_rules(net_, state_, clock, sub))
            break;
        sub = std::min(rule_step, end - clock);
    }
    return clock - t;
}

std::int64_t Simulation::next_step(std::int64_t t, std::int64_t report_time) {
    const TimeOptions &times = net_.times;
    std::int64_t dt = times.hydraulic_step;
    // Seconds to the next pattern period boundary; with pattern_start 0, pattern_step 3600 and t =
    // 5000 this is 7200 - 5000 = 2200. Only a positive value shorter than dt takes effect.
    const std::int64_t pattern_next = ((t + times.pattern_start) / times.pattern_step + 1) * times.pattern_step - t;
    if (pattern_next > 0 && pattern_next < dt)
        dt = pattern_next;
    const std::int64_t report_next = report_time - t;
    if (report_next > 0 && report_next < dt)
        dt = report_next;
    // Tanks and controls may shorten dt further. The tanks move only after dt is final, either in
    // one go or in rule sub-steps.
    limit_step_by_tanks(dt);
    limit_step_by_controls(net_, state_, t, dt);
    if (!net_.rules.empty())
        return step_with_rules(t, dt);
    advance_tanks(dt);
    return dt;
}

// True when the set of closed links differs from the one of the last call (or at the first call),
// so that the connectivity is searched again only when it can have changed. Demands that
// appear at cut-off junctions with unchanged statuses go unnoticed until a status changes.
bool Simulation::closed_links_changed() {
    // An empty closed_ means no search has run yet, because run clears it, so the first call
    // reports a change.
    bool changed = closed_.empty();
    closed_.resize(net_.links);
    for (std::size_t k = 0; k < net_.links; ++k) {
        const bool closed = is_closed(state_.status[k]);
        changed |= closed != closed_[k];
        closed_[k] = closed;
    }
    return changed;
}

// Each pass sets the demands and patterns for time t, applies controls, solves, shows the result
// to the observer, and then picks the next step and moves the tanks. The loop ends after the
// solution at the duration, at a step of zero or less, or at the first unconverged solution when
// extra_trials is below 0.
RunOutcome Simulation::run(const Observer &observe) {
    initialise();
    closed_.clear();
    RunOutcome out;
    std::int64_t t = 0;
    std::int64_t report_time = net_.times.report_step;
    while (true) {
        set_demands(t);
        apply_controls(net_, state_, t);
        const SolveOutcome solved = solver_.solve(state_);
        out.total_trials += solved.trials;
        ++out.solutions;
        observe(t, state_, solved);
        // The cut-off search runs only until the first cut-off is found, and only when the set of
        // closed links has changed.
        if (out.first_cut_off < 0 && closed_links_changed())
            if (const auto cut_off = cut_off_junctions(net_, state_); !cut_off.empty()) {
                out.first_cut_off = t;
                out.cut_off_junction = cut_off.front();
            }
        // Switching links are gathered over all unstable solutions, each link listed once.
        if (solved.unstable)
            for (const std::size_t k : solver_.switching_links())
                if (std::find(out.unstable_links.begin(), out.unstable_links.end(), k) == out.unstable_links.end())
                    out.unstable_links.push_back(k);
        if (!solved.converged && !out.unbalanced) {
            out.unbalanced = true;
            out.first_unbalanced = t;
        }
        if (!solved.converged && net_.options.extra_trials < 0) {
            out.halted = true;
            break;
        }
        if (t >= net_.times.duration)
            break;
        const std::int64_t dt = next_step(t, report_time);
        if (dt <= 0)
            break;
        t += dt;
        // Once t reaches the report time, that time moves on by one report step, so later steps
        // are cut to end on the next report time.
        if (t >= report_time)
            report_time += net_.times.report_step;
    }
    return out;
}

} // namespace pyqul::solver
