// gga.cpp - one hydraulic solution by the global gradient algorithm, with the devices' status checks.
#include "solver/gga.hpp"

#include "solver/failure.hpp"

#include <algorithm>
#include <cmath>

namespace pyqul::solver {

namespace {

// Sentinel for slot_ entries: a link with a non-junction end has no off-diagonal place in the
// matrix.
constexpr std::size_t none = static_cast<std::size_t>(-1);

// With a setting, these three valves get their coefficients from valve_coefficients instead of
// link_coefficients: pinned heads for PRV and PSV, a fixed flow for FCV.
bool regulates(LinkType t) noexcept { return t == LinkType::PRV || t == LinkType::PSV || t == LinkType::FCV; }

} // namespace

// Sizes every per-link and per-node buffer once. leaks_ is set when any junction has a positive
// leak area or expansion coefficient. excess_ covers all nodes, not just junctions, because
// assemble indexes it by both ends of every link.
GgaSolver::GgaSolver(const NetworkView &net)
    : net_(net), tol_{net.options.htol, net.options.qtol}, slot_(net.links, none), p_(net.links, 0.0),
      y_(net.links, 0.0), excess_(net.nodes, 0.0), changes_(net.links, 0),
      leaks_(std::any_of(net.leak_area.begin(), net.leak_area.end(), [](double k) { return k > 0.0; }) ||
             std::any_of(net.leak_expansion.begin(), net.leak_expansion.end(), [](double k) { return k > 0.0; })) {
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    std::vector<std::size_t> edge_link;
    // Only links joining two junctions become matrix edges. A link touching a tank or reservoir
    // keeps slot none, and its fixed head goes to the right side in add_link.
    for (std::size_t k = 0; k < net.links; ++k) {
        if (is_valve(net.type[k]))
            valves_.push_back(k);
        if (net.is_junction(net.from[k]) && net.is_junction(net.to[k])) {
            edges.emplace_back(net.from[k], net.to[k]);
            edge_link.push_back(k);
        }
    }
    // The sparsity pattern is built once here. edge_slot(e) follows the order of `edges`, which
    // edge_link mirrors, so slot_ maps each link to its own off-diagonal entry.
    matrix_ = SparseSolver(net.junctions, edges);
    for (std::size_t e = 0; e < edges.size(); ++e)
        slot_[edge_link[e]] = matrix_.edge_slot(e);
}

// Under pressure-driven analysis this is the demand currently delivered; otherwise it is the full
// demand.
double GgaSolver::demand_of(const HydraulicState &s, std::size_t i) const noexcept {
    return net_.options.pressure_driven ? s.demand_flow[i] : s.full_demand[i];
}

// For each link, fills p_ (the inverse head-loss gradient) and y_ from the current flow. y/p is
// the link's head loss, which converged compares against the head difference, and update_flows
// turns y - p*(hi - hj) into the flow correction.
void GgaSolver::link_coefficients(const HydraulicState &s) {
    const auto &o = net_.options;
    for (std::size_t k = 0; k < net_.links; ++k) {
        const double q = s.flow[k];
        const LinkType type = net_.type[k];
        Coefficients c;
        // Whatever its status, a regulating valve with a setting gets zero here.
        // valve_coefficients rewrites its p_ and y_ during assemble, including the closed case.
        if (regulates(type) && s.setting[k] != missing) {
            c = {0.0, 0.0};
        } else if (is_closed(s.status[k])) {
            c = closed_link(q);
        } else {
            switch (type) {
            case LinkType::Pipe:
            case LinkType::CheckValve:
                c = o.formula == HeadLossFormula::DarcyWeisbach
                        ? darcy_weisbach_pipe(q, net_.resistance[k], net_.diameter[k], net_.roughness[k],
                                              net_.minor_loss[k], o.viscosity)
                        : power_law_pipe(q, net_.resistance[k], o.hexp, net_.minor_loss[k], o.rqtol);
                break;
            case LinkType::Pump: {
                // pump_of_link holds an index into pumps for pump links. A negative curve index
                // means the pump has no curve and gets nullptr.
                const Pump &pump = net_.pumps[static_cast<std::size_t>(net_.pump_of_link[k])];
                const Curve *curve = pump.curve >= 0 ? &net_.curves[static_cast<std::size_t>(pump.curve)] : nullptr;
                c = solver::pump(q, pump, s.setting[k], curve, net_.units, o.rqtol);
                break;
            }
            case LinkType::PBV: c = pressure_breaker(q, net_.minor_loss[k], s.setting[k], o.rqtol); break;
            case LinkType::TCV: {
                // With a setting, the TCV's loss coefficient scales with the setting over d^4, so
                // doubling the diameter divides km by 16. Without a setting the link's own minor
                // loss applies.
                const double d = net_.diameter[k];
                const double km =
                    s.setting[k] != missing ? minor_loss_factor * s.setting[k] / (d * d * d * d) : net_.minor_loss[k];
                c = open_valve(q, km, o.rqtol);
                break;
            }
            case LinkType::PCV: {
                // The setting maps to a loss coefficient through positional_valve_loss. The
                // opening curve is optional and passed as nullptr when the index is negative.
                const int curve = net_.opening_curve[k];
                const double km = s.setting[k] != missing
                                      ? positional_valve_loss(net_.minor_loss[k], s.setting[k],
                                                              curve >= 0 ? &net_.curves[static_cast<std::size_t>(curve)] : nullptr)
                                      : net_.minor_loss[k];
                c = open_valve(q, km, o.rqtol);
                break;
            }
            case LinkType::GPV:
                // For a GPV the setting holds a curve index, which is cast straight to an offset
                // into curves.
                c = general_purpose_valve(q, net_.curves[static_cast<std::size_t>(s.setting[k])], net_.units);
                break;
            default: c = open_valve(q, net_.minor_loss[k], o.rqtol); break;
            }
        }
        // These stay valid until the next call. assemble, update_flows and converged all read
        // them.
        p_[k] = c.p;
        y_[k] = c.y;
    }
}

// The emitter of junction i carrying flow q; without backflow a barrier keeps q from going negative.
HeadLoss GgaSolver::emitter_loss(double q, std::size_t i) const noexcept {
    const auto &o = net_.options;
    HeadLoss l = emitter(q, net_.emitter[i], o.qexp, o.rqtol);
    if (!o.emitter_backflow)
        add_lower_barrier(l, q);
    return l;
}

// Calls use(junction, head loss, flow) for each outflow that follows a junction's pressure
// like an emitter: the emitter itself and the two terms of pipe leakage.
template <typename State, typename Use> void GgaSolver::for_each_outflow(State &s, Use use) const {
    const double rqtol = net_.options.rqtol;
    for (std::size_t i = 0; i < net_.junctions; ++i) {
        if (net_.emitter[i] > 0.0)
            use(i, emitter_loss(s.emitter_flow[i], i), s.emitter_flow[i]);
        if (!leaks_)
            continue;
        if (const double k = net_.leak_area[i]; k > 0.0)
            use(i, leak_term(s.leak_area_flow[i], k, leak_area_exponent, rqtol), s.leak_area_flow[i]);
        if (const double k = net_.leak_expansion[i]; k > 0.0)
            use(i, leak_term(s.leak_expansion_flow[i], k, leak_expansion_exponent, rqtol), s.leak_expansion_flow[i]);
    }
}

// Adds a link of coefficients p, y to the matrix; fixed-head ends go to the right side.
void GgaSolver::add_link(std::size_t k, double p, double y, const HydraulicState &s) {
    const std::size_t i = net_.from[k], j = net_.to[k];
    if (slot_[k] != none)
        matrix_.add_off_diagonal(slot_[k], -p);
    // Each junction end gets p on its diagonal and ±y on its right side (+ at the from end, − at
    // the to end). A fixed-head end instead contributes p times its head to the other end's right
    // side. A link with both ends fixed adds nothing.
    if (net_.is_junction(i)) {
        matrix_.add_diagonal(i, p);
        matrix_.add_rhs(i, y);
    } else if (net_.is_junction(j)) {
        matrix_.add_rhs(j, p * s.head[i]);
    }
    if (net_.is_junction(j)) {
        matrix_.add_diagonal(j, p);
        matrix_.add_rhs(j, -y);
    } else if (net_.is_junction(i)) {
        matrix_.add_rhs(i, p * s.head[j]);
    }
}

void GgaSolver::assemble(const HydraulicState &s) {
    const auto &o = net_.options;
    // excess_ collects, per node, inflow minus outflow minus demand at the current flows. Only
    // junction entries reach the right side.
    matrix_.clear();
    std::fill(excess_.begin(), excess_.end(), 0.0);
    for (std::size_t k = 0; k < net_.links; ++k) {
        // A zero p marks regulating valves with settings (or a zero-gradient link). Their flow is
        // kept out of excess_ here, and valve_coefficients accounts for it.
        if (p_[k] == 0.0)
            continue;
        excess_[net_.from[k]] -= s.flow[k];
        excess_[net_.to[k]] += s.flow[k];
        add_link(k, p_[k], y_[k], s);
    }
    for_each_outflow(s, [&](std::size_t i, HeadLoss l, double q) {
        // Each emitter or leak outflow acts like a link to a fixed head at elevation + h. That
        // gives 1/g on the diagonal and (h + elevation)/g on the right side, and its current flow
        // leaves the node's excess.
        matrix_.add_diagonal(i, 1.0 / l.g);
        matrix_.add_rhs(i, (l.h + net_.elevation[i]) / l.g);
        excess_[i] -= q;
    });
    if (o.pressure_driven) {
        const double n = 1.0 / o.pexp, dp = o.preq - o.pmin;
        for (std::size_t i = 0; i < net_.junctions; ++i) {
            if (s.full_demand[i] <= 0.0)
                continue;
            // Pressure-driven demand is treated the same way, with pressures counted above pmin. A
            // junction whose gradient is not positive adds nothing to the matrix.
            const HeadLoss l = pressure_demand(s.demand_flow[i], s.full_demand[i], dp, n);
            if (l.g > 0.0) {
                matrix_.add_diagonal(i, 1.0 / l.g);
                matrix_.add_rhs(i, (l.h + net_.elevation[i] + o.pmin) / l.g);
            }
        }
    }
    for (std::size_t i = 0; i < net_.junctions; ++i) {
        excess_[i] -= demand_of(s, i);
        // This must follow all flow and outflow terms, so each junction's right side receives its
        // full imbalance.
        matrix_.add_rhs(i, excess_[i]);
    }
    // This runs last because PRVs and PSVs read the finished excess_ of their end nodes.
    valve_coefficients(s);
}

// Pressure and flow control valves that regulate: pinned heads or fixed flows.
void GgaSolver::valve_coefficients(const HydraulicState &s) {
    for (std::size_t k : valves_) {
        const LinkType type = net_.type[k];
        if (!regulates(type) || s.setting[k] == missing)
            continue;
        const std::size_t i = net_.from[k], j = net_.to[k];
        const double q = s.flow[k];
        const bool ends_free = net_.is_junction(i) && net_.is_junction(j);
        // An active PRV between two junctions pins its downstream head near elevation + setting by
        // adding cbig to the diagonal. A negative excess at the downstream node is also charged to
        // the upstream node.
        if (ends_free && s.status[k] == LinkStatus::Active && type == LinkType::PRV) {
            p_[k] = 0.0;
            y_[k] = q + excess_[j];
            matrix_.add_rhs(j, cbig * (net_.elevation[j] + s.setting[k]));
            matrix_.add_diagonal(j, cbig);
            if (excess_[j] < 0.0)
                matrix_.add_rhs(i, excess_[j]);
        } else if (ends_free && s.status[k] == LinkStatus::Active && type == LinkType::PSV) {
            p_[k] = 0.0;
            y_[k] = q - excess_[i];
            matrix_.add_rhs(i, cbig * (net_.elevation[i] + s.setting[k]));
            matrix_.add_diagonal(i, cbig);
            if (excess_[i] > 0.0)
                matrix_.add_rhs(j, excess_[i]);
            matrix_.add_off_diagonal(slot_[k], -1.0 / cbig);
            matrix_.add_diagonal(j, 1.0 / cbig);
        } else if (s.status[k] == LinkStatus::Active && type == LinkType::FCV) {
            const double set = s.setting[k];
            excess_[i] -= set;
            excess_[j] += set;
            p_[k] = 1.0 / cbig;
            y_[k] = q - set;
            if (net_.is_junction(i))
                matrix_.add_rhs(i, -set);
            if (net_.is_junction(j))
                matrix_.add_rhs(j, set);
            add_link(k, p_[k], 0.0, s);
        } else {
            const Coefficients c = is_closed(s.status[k]) ? closed_link(q) : open_valve(q, net_.minor_loss[k], net_.options.rqtol);
            p_[k] = c.p;
            y_[k] = c.y;
            // Passing c.y - q restores the valve's own flow term, which assemble skipped when p_
            // was zero. For example, at the from end the right side gains -q like any other
            // outflow.
            add_link(k, c.p, c.y - q, s);
        }
    }
}

// Recomputes the net inflow to each fixed-head node from all non-closed links, starting from zero
// each call.
double GgaSolver::update_flows(HydraulicState &s, double relax) {
    const auto &o = net_.options;
    for (std::size_t n = net_.junctions; n < net_.nodes; ++n)
        s.node_demand[n] = 0.0;
    double qsum = 0.0, dqsum = 0.0;
    max_change_ = 0.0;
    for (std::size_t k = 0; k < net_.links; ++k) {
        const std::size_t i = net_.from[k], j = net_.to[k];
        double dq = (y_[k] - p_[k] * (s.head[i] - s.head[j])) * relax;
        const int pump = net_.pump_of_link[k];
        // A constant-power pump may not be driven backwards in one step. With flow 2 and dq 5, dq
        // becomes 1 and the flow becomes 1.
        if (pump >= 0 && net_.pumps[static_cast<std::size_t>(pump)].kind == PumpKind::ConstantPower &&
            dq > s.flow[k])
            dq = s.flow[k] / 2.0;
        s.flow[k] -= dq;
        qsum += std::abs(s.flow[k]);
        dqsum += std::abs(dq);
        max_change_ = std::max(max_change_, std::abs(dq));
        if (!is_closed(s.status[k])) {
            if (!net_.is_junction(i))
                s.node_demand[i] -= s.flow[k];
            if (!net_.is_junction(j))
                s.node_demand[j] += s.flow[k];
        }
    }
    // Each emitter and leak flow takes a Newton step from its own head-loss gradient, scaled by
    // relax like the link flows.
    for_each_outflow(s, [&](std::size_t i, HeadLoss l, double &q) {
        const double dq = (l.h - (s.head[i] - net_.elevation[i])) / l.g * relax;
        q -= dq;
        qsum += std::abs(q);
        dqsum += std::abs(dq);
    });
    if (o.pressure_driven) {
        // Here the pressure range is held at 0.1 or more.
        const double n = 1.0 / o.pexp, dp = std::max(o.preq - o.pmin, 0.1);
        for (std::size_t i = 0; i < net_.junctions; ++i) {
            const double df = s.full_demand[i];
            if (df <= 0.0)
                continue;
            const HeadLoss l = pressure_demand(s.demand_flow[i], df, dp, n);
            double dd = (l.h - (s.head[i] - net_.elevation[i] - o.pmin)) / l.g * relax;
            // This limits each step to 40% of the full demand. With df 10 and dd 7, the demand
            // drops by 4.
            dd = std::clamp(dd, -0.4 * df, 0.4 * df);
            s.demand_flow[i] -= dd;
            qsum += std::abs(s.demand_flow[i]);
            dqsum += std::abs(dd);
        }
    }
    // This is the relative change: dqsum 0.5 over qsum 100 gives 0.005. When total flow is at or
    // below accuracy, the absolute sum is returned instead, to avoid dividing by near zero.
    return qsum > o.accuracy ? dqsum / qsum : dqsum;
}

// Re-evaluates PRVs and PSVs that have settings. The regulated head is elevation + setting at the
// PRV's downstream or the PSV's upstream node.
bool GgaSolver::valve_status(HydraulicState &s) {
    bool change = false;
    for (std::size_t k : valves_) {
        const LinkType type = net_.type[k];
        if (s.setting[k] == missing || (type != LinkType::PRV && type != LinkType::PSV))
            continue;
        const std::size_t i = net_.from[k], j = net_.to[k];
        const LinkStatus old = s.status[k];
        s.status[k] = type == LinkType::PRV
                          ? prv_status(old, net_.minor_loss[k], s.flow[k], s.head[i], s.head[j],
                                       net_.elevation[j] + s.setting[k], tol_)
                          : psv_status(old, net_.minor_loss[k], s.flow[k], s.head[i], s.head[j],
                                       net_.elevation[i] + s.setting[k], tol_);
        change |= note_change(k, old, s.status[k]);
    }
    return change;
}

// Counts a status change of link k; true when there was one.
bool GgaSolver::note_change(std::size_t k, LinkStatus old, LinkStatus now) noexcept {
    if (old == now)
        return false;
    // The counter saturates rather than wrapping to zero, which would drop the link from
    // switching_links.
    if (changes_[k] < UINT16_MAX)
        ++changes_[k];
    return true;
}

std::vector<std::size_t> GgaSolver::switching_links() const {
    std::vector<std::size_t> links;
    for (std::size_t k = 0; k < net_.links; ++k)
        if (changes_[k] > 0)
            links.push_back(k);
    return links;
}

bool GgaSolver::link_status(HydraulicState &s) {
    bool change = false;
    for (std::size_t k = 0; k < net_.links; ++k) {
        const std::size_t i = net_.from[k], j = net_.to[k];
        const LinkStatus old = s.status[k];
        // XHead and TempClosed are restored to Open before the checks, so a link closed by a
        // pump-head or tank check is judged afresh each time.
        LinkStatus status = old == LinkStatus::XHead || old == LinkStatus::TempClosed ? LinkStatus::Open : old;
        const double dh = s.head[i] - s.head[j];
        const double q = s.flow[k];
        const LinkType type = net_.type[k];
        // The pump check runs only for open pumps with a positive speed setting, and it takes -dh
        // as the head the pump must supply.
        if (type == LinkType::CheckValve)
            status = check_valve_status(status, dh, q, tol_);
        else if (type == LinkType::Pump && status >= LinkStatus::Open && s.setting[k] > 0.0)
            status = pump_status(net_.pumps[static_cast<std::size_t>(net_.pump_of_link[k])], s.setting[k], q, -dh, tol_);
        else if (type == LinkType::FCV && s.setting[k] != missing)
            status = fcv_status(old, net_.minor_loss[k], q, s.head[i], s.head[j], s.setting[k], tol_);
        // Flow is negated at the to end so that, at either end, positive q means flow leaving the
        // tank.
        if (const int t = net_.tank_of_node[i]; t >= 0)
            status = tank_link_status(status, net_.tanks[static_cast<std::size_t>(t)], s.head[i], q);
        if (const int t = net_.tank_of_node[j]; t >= 0)
            status = tank_link_status(status, net_.tanks[static_cast<std::size_t>(t)], s.head[j], -q);
        s.status[k] = status;
        change |= note_change(k, old, status);
    }
    return change;
}

// Simple controls on junction pressures, tested at convergence.
bool GgaSolver::pressure_switches(HydraulicState &s) {
    bool change = false;
    for (const SimpleControl &c : net_.controls) {
        if ((c.kind != ControlKind::LowLevel && c.kind != ControlKind::HighLevel) || !net_.is_junction(c.node))
            continue;
        const double h = s.head[c.node];
        // Low-level controls fire at or below grade + tolerance, high-level ones at or above grade
        // − tolerance. Pipes compare status, pumps compare setting, and valves compare setting or,
        // when the control gives none, status.
        const bool fire = c.kind == ControlKind::LowLevel ? h <= c.grade + tol_.head : h >= c.grade - tol_.head;
        if (!fire)
            continue;
        const std::size_t k = c.link;
        const LinkType type = net_.type[k];
        bool differs;
        if (type == LinkType::Pipe || type == LinkType::CheckValve)
            differs = s.status[k] != c.status;
        else if (type == LinkType::Pump)
            differs = s.setting[k] != c.setting;
        else
            differs = s.setting[k] != c.setting || (c.setting == missing && s.status[k] != c.status);
        if (differs) {
            note_change(k, s.status[k], c.status);
            s.status[k] = c.status;
            if (type != LinkType::Pipe && type != LinkType::CheckValve)
                s.setting[k] = c.setting;
            change = true;
        }
    }
    return change;
}

bool GgaSolver::converged(HydraulicState &s, double relerr) {
    const auto &o = net_.options;
    // The optional checks run in order: head error, largest flow change, leakage, then
    // pressure-driven demand. The first failure rejects convergence.
    if (relerr > o.accuracy)
        return false;
    if (o.head_error > 0.0) {
        // This overwrites p_ and y_ with coefficients at the new flows, so dh can be compared with
        // the head loss y/p. The next trial recomputes them anyway at its start.
        link_coefficients(s);
        for (std::size_t k = 0; k < net_.links; ++k) {
            if (is_closed(s.status[k]) || p_[k] == 0.0)
                continue;
            const double dh = s.head[net_.from[k]] - s.head[net_.to[k]];
            if (std::abs(dh - y_[k] / p_[k]) > o.head_error)
                return false;
        }
    }
    if (o.flow_change > 0.0 && max_change_ > o.flow_change)
        return false;
    if (leaks_)
        for (std::size_t i = 0; i < net_.junctions; ++i) {
            // Leak flows recomputed from the current pressure must match the iterated ones within
            // 1e-4. The same check applies to delivered demand below.
            const double q = pipe_leakage(s.head[i] - net_.elevation[i], net_.leak_area[i], net_.leak_expansion[i]);
            if (std::abs(q - s.leak_area_flow[i] - s.leak_expansion_flow[i]) > 1e-4)
                return false;
        }
    if (o.pressure_driven)
        for (std::size_t i = 0; i < net_.junctions; ++i) {
            const double df = s.full_demand[i];
            if (df <= 0.0)
                continue;
            const double d = delivered_demand(s.head[i] - net_.elevation[i], df, o.pmin, o.preq, o.pexp);
            if (std::abs(d - s.demand_flow[i]) > 1e-4)
                return false;
        }
    return true;
}

// On a failed pivot at `node`: the first valve at that node, if it is an active pressure or
// flow control valve, stops regulating. True when that happened.
bool GgaSolver::relieve_valve(HydraulicState &s, std::size_t node) {
    for (std::size_t k : valves_) {
        if (net_.from[k] != node && net_.to[k] != node)
            continue;
        if (regulates(net_.type[k]) && s.status[k] == LinkStatus::Active) {
            s.status[k] = net_.type[k] == LinkType::FCV ? LinkStatus::XFcv : LinkStatus::XPressure;
            return true;
        }
        return false;
    }
    return false;
}

SolveOutcome GgaSolver::solve(HydraulicState &s) {
    const auto &o = net_.options;
    // Trials beyond o.trials are extra trials. A solution that converges during them is accepted
    // without status checks and reported as unstable.
    const int max_trials = o.trials + std::max(0, o.extra_trials);
    double relax = 1.0;
    int next_check = o.check_frequency;
    SolveOutcome out;
    // Resetting here makes switching_links report only this solve.
    std::fill(changes_.begin(), changes_.end(), std::uint16_t{0});
    int trial = 1;
    for (; trial <= max_trials; ++trial) {
        link_coefficients(s);
        assemble(s);
        // A returned index below the junction count names the node where the factorization failed.
        const std::size_t failed = matrix_.solve();
        if (failed < net_.junctions) {
            if (relieve_valve(s, failed)) {
                // A relief takes one valve out of Active, and no status check runs before the
                // retry, so the retry does not spend a trial.
                --trial;
                continue;
            }
            throw Failure(FailureKind::IllConditioned, "node '" + net_.node_ids[failed] + "'");
        }
        for (std::size_t i = 0; i < net_.junctions; ++i)
            s.head[i] = matrix_.solution(i);
        out.relative_error = update_flows(s, relax);
        relax = 1.0;
        bool valve_change = false;
        // With a positive damp_limit, valve checks and the 0.6 relaxation for the next trial start
        // only once the relative error is at or below that limit.
        if (o.damp_limit > 0.0) {
            if (out.relative_error <= o.damp_limit) {
                relax = 0.6;
                valve_change = valve_status(s);
            }
        } else {
            valve_change = valve_status(s);
        }
        if (converged(s, out.relative_error)) {
            out.converged = true;
            if (trial > o.trials)
                break;
            bool change = valve_change;
            // Converged heads can still switch devices. Any change resets convergence and
            // schedules the next periodic check from this trial.
            change |= link_status(s);
            change |= pressure_switches(s);
            if (!change)
                break;
            out.converged = false;
            next_check = trial + o.check_frequency;
        } else if (trial <= o.max_check && trial == next_check) {
            link_status(s);
            next_check += o.check_frequency;
        }
    }
    // When the loop runs out, trial is one past max_trials, hence the min.
    out.trials = std::min(trial, max_trials);
    out.unstable = !out.converged || out.trials > o.trials;
    for (std::size_t i = 0; i < net_.junctions; ++i)
        s.node_demand[i] = s.demand_flow[i] + s.emitter_flow[i] + s.leak_area_flow[i] + s.leak_expansion_flow[i];
    return out;
}

} // namespace pyqul::solver
