// controls.cpp - simple controls on time and tank levels, and rule-based controls.
#include "solver/controls.hpp"

#include "solver/link_orders.hpp"

#include <cmath>
#include <vector>

namespace pyqul::solver {

namespace {

// Rounds half away from zero, so a fill time of 12.5 s becomes 13 s.
std::int64_t round_seconds(double x) { return static_cast<std::int64_t>(std::lround(x)); }

// Collapses a status to the two values that matter to simple controls: any status that is_closed
// accepts becomes Closed, every other status becomes Open. Active and Open therefore compare equal
// in apply_controls.
LinkStatus open_or_closed(LinkStatus s) { return is_closed(s) ? LinkStatus::Closed : LinkStatus::Open; }

// True when the level control c fires: for a reservoir, always.
bool level_control_fires(const NetworkView &net, const HydraulicState &s, const SimpleControl &c) {
    // A node without a tank gives a negative index. Both volumes then stay 0 and vplus is never
    // negative, so both comparisons hold. That is how reservoirs always fire.
    const int t = net.tank_of_node[c.node];
    double v1 = 0.0, v2 = 0.0;
    if (t >= 0) {
        const Tank &tank = net.tanks[static_cast<std::size_t>(t)];
        v1 = tank_volume(net, tank, s.head[c.node]);
        v2 = tank_volume(net, tank, c.grade);
    }
    // The size of the node's demand serves as the margin. For example, a LowLevel control with v1
    // = 100, v2 = 98 and demand -3 fires because 100 <= 98 + 3.
    const double vplus = std::abs(s.node_demand[c.node]);
    return c.kind == ControlKind::LowLevel ? v1 <= v2 + vplus : v1 >= v2 - vplus;
}

} // namespace

void apply_controls(const NetworkView &net, HydraulicState &s, std::int64_t t) {
    for (const SimpleControl &c : net.controls) {
        bool fire = false;
        switch (c.kind) {
        case ControlKind::LowLevel:
        // Level controls on junctions are skipped here.
        case ControlKind::HighLevel: fire = !net.is_junction(c.node) && level_control_fires(net, s, c); break;
        case ControlKind::Timer: fire = c.time == t; break;
        // Clock time is t plus the clock start, wrapped to a day. With t = 90000 and a start of 0
        // the clock is 3600. The control fires only on that exact second, so
        // limit_step_by_controls must make a step land on it.
        case ControlKind::TimeOfDay: fire = (t + net.times.clock_start) % 86400 == c.time; break;
        }
        if (!fire)
            continue;
        const std::size_t k = c.link;
        // The order is issued only when the link differs in the open/closed sense or in its
        // setting, so an identical order is not repeated.
        if (open_or_closed(s.status[k]) != open_or_closed(c.status) || s.setting[k] != c.setting)
            order_control(net, s, k, c.status, c.setting);
    }
}

// Each control yields a candidate number of seconds until it fires. dt is shortened only when the
// candidate lies strictly between 0 and dt and the control would change its link.
void limit_step_by_controls(const NetworkView &net, const HydraulicState &s, std::int64_t t, std::int64_t &dt) {
    for (const SimpleControl &c : net.controls) {
        std::int64_t candidate = 0;
        if (c.kind == ControlKind::LowLevel || c.kind == ControlKind::HighLevel) {
            const int tank = net.tank_of_node[c.node];
            if (tank < 0)
                continue;
            const double q = s.node_demand[c.node];
            // A level that is barely moving never reaches the grade, so no candidate.
            if (std::abs(q) <= 1e-6)
                continue;
            const double h = s.head[c.node];
            // The level must be moving toward the grade. For example, a HighLevel control with
            // grade volume 500, current volume 400 and q = 0.05 gives 2000 s. For LowLevel both v
            // and q are negative, so the ratio is positive.
            if ((h < c.grade && c.kind == ControlKind::HighLevel && q > 0.0) ||
                (h > c.grade && c.kind == ControlKind::LowLevel && q < 0.0)) {
                const Tank &tk = net.tanks[static_cast<std::size_t>(tank)];
                const double v = tank_volume(net, tk, c.grade) - s.tank_volume[static_cast<std::size_t>(tank)];
                candidate = round_seconds(v / q);
            }
        } else if (c.kind == ControlKind::Timer) {
            if (c.time > t)
                candidate = c.time - t;
        } else {
            const std::int64_t clock = (t + net.times.clock_start) % 86400;
            // The next clock match may wrap past midnight. With clock = 82800 and c.time = 3600
            // the candidate is 86400 - 82800 + 3600 = 7200. An exact match gives 0 and is skipped
            // below.
            candidate = c.time >= clock ? c.time - clock : 86400 - clock + c.time;
        }
        if (candidate <= 0 || candidate >= dt)
            continue;
        const std::size_t k = c.link;
        // For pipes and check valves only the status counts. Unlike apply_controls, statuses are
        // compared exactly here.
        const bool is_pipe = net.type[k] == LinkType::Pipe || net.type[k] == LinkType::CheckValve;
        if ((!is_pipe && s.setting[k] != c.setting) || s.status[k] != c.status)
            dt = candidate;
    }
}

namespace {

// Reads rule variables in the model's units.
class RuleReader {
public:
    RuleReader(const NetworkView &net, const HydraulicState &s, std::int64_t t, std::int64_t dt)
        : net_(net), s_(s), t_(t), dt_(dt) {}

    // Each value is converted to the rule's units by the factors in net_.units before compare()
    // tests it against p.value.
    bool holds(const RulePremise &p) const {
        const Units &u = net_.units;
        switch (p.variable) {
        // The sub-step (t - dt, t] is taken as the whole seconds t - dt + 1 through t.
        case RuleVariable::Time: return time_holds(p, t_ - dt_ + 1, t_, false);
        case RuleVariable::ClockTime:
            return time_holds(p, (t_ - dt_ + 1 + net_.times.clock_start) % 86400, (t_ + net_.times.clock_start) % 86400,
                              true);
        case RuleVariable::Status: {
            const LinkStatus st = s_.status[p.index];
            const LinkStatus seen = is_closed(st) ? LinkStatus::Closed
                                    : st == LinkStatus::Active ? LinkStatus::Active
                                                               : LinkStatus::Open;
            return p.relation == Relation::Ne ? seen != p.status : seen == p.status;
        }
        case RuleVariable::Setting: {
            const double v = s_.setting[p.index];
            // A link with a missing setting fails any setting premise.
            if (v == missing)
                return false;
            return compare(v * setting_scale(p.index), p);
        }
        // Flow premises ignore the direction of flow.
        case RuleVariable::Flow: return compare(std::abs(s_.flow[p.index]) * u.flow, p);
        case RuleVariable::Demand: return compare(s_.node_demand[p.index] * u.flow, p);
        case RuleVariable::Head: return compare(s_.head[p.index] * u.length, p);
        case RuleVariable::Level: return compare((s_.head[p.index] - net_.elevation[p.index]) * u.length, p);
        case RuleVariable::Pressure:
            return compare((s_.head[p.index] - net_.elevation[p.index]) * u.pressure, p);
        case RuleVariable::SystemDemand: return compare(s_.system_demand * u.flow, p);
        case RuleVariable::FillTime:
        case RuleVariable::DrainTime: {
            const int t = net_.tank_of_node[p.index];
            if (t < 0)
                return false;
            const Tank &tank = net_.tanks[static_cast<std::size_t>(t)];
            const double q = s_.node_demand[p.index];
            const double v = s_.tank_volume[static_cast<std::size_t>(t)];
            if (p.variable == RuleVariable::FillTime) {
                if (q <= 1e-6)
                    return false;
                // The result is in hours. For example, vmax = 1000, v = 280 and q = 0.1 give 7200
                // s, which is 2 h.
                return compare((tank.vmax - v) / q / 3600.0, p);
            }
            if (q >= -1e-6)
                return false;
            // For a draining tank q is negative, so (vmin - v) / q is a positive time.
            return compare((tank.vmin - v) / q / 3600.0, p);
        }
        }
        return false;
    }

private:
    double setting_scale(std::size_t k) const {
        switch (net_.type[k]) {
        case LinkType::PRV:
        case LinkType::PSV:
        case LinkType::PBV: return net_.units.pressure;
        case LinkType::FCV: return net_.units.flow;
        default: return 1.0;
        }
    }

    static bool compare(double x, const RulePremise &p) {
        constexpr double tol = 0.001;
        switch (p.relation) {
        // Eq and Ne use a band of 0.001 around p.value.
        case Relation::Eq: return std::abs(x - p.value) <= tol;
        case Relation::Ne: return std::abs(x - p.value) >= tol;
        case Relation::Lt: return x <= p.value + tol;
        case Relation::Le: return x <= p.value - tol;
        case Relation::Gt: return x >= p.value - tol;
        case Relation::Ge: return x >= p.value + tol;
        }
        return false;
    }

    // Time premises: equality means the premise time falls within the sub-step [t1, t2].
    static bool time_holds(const RulePremise &p, std::int64_t t1, std::int64_t t2, bool clock) {
        const auto x = static_cast<std::int64_t>(p.value);
        if (p.relation == Relation::Eq || p.relation == Relation::Ne) {
            // For clock time, t1 > t2 means the window wraps midnight. With t1 = 86000 and t2 =
            // 400, a premise time of 100 is inside.
            bool inside = t1 <= t2 || !clock ? (x >= t1 && x <= t2) : (x >= t1 || x <= t2);
            return p.relation == Relation::Eq ? inside : !inside;
        }
        // Ordered time premises test only the end of the sub-step.
        const auto v = static_cast<double>(t2);
        switch (p.relation) {
        case Relation::Lt: return v < p.value;
        case Relation::Le: return v <= p.value;
        case Relation::Gt: return v > p.value;
        default: return v >= p.value;
        }
    }

    const NetworkView &net_;
    const HydraulicState &s_;
    std::int64_t t_, dt_;
};

// Premises are combined strictly left to right, with no precedence. An OR premise is read only
// while the result so far is false. An AND premise stops the scan at once if the result so far is
// false. For example, A AND B OR C with A true, B false and C true holds.
bool premises_hold(const RuleReader &reader, const RuleDefinition &rule) {
    bool result = true;
    for (const RulePremise &p : rule.premises) {
        if (p.is_or) {
            if (!result)
                result = reader.holds(p);
        } else {
            if (!result)
                return false;
            result = reader.holds(p);
        }
    }
    return result;
}

// Holds one pending action per link, with the priority of the rule it came from.
struct Queued {
    const RuleAction *action;
    double priority;
};

// Takes one action; true when the link changed.
bool take_action(const NetworkView &net, HydraulicState &s, const RuleAction &a) {
    const std::size_t k = a.link;
    if (a.is_status) {
        // Only a change between open and closed counts, so Open applied to an Active link does
        // nothing.
        if (a.status == LinkStatus::Open && is_closed(s.status[k])) {
            order_status(net, s, k, LinkStatus::Open);
            return true;
        }
        if (a.status == LinkStatus::Closed && !is_closed(s.status[k])) {
            order_status(net, s, k, LinkStatus::Closed);
            return true;
        }
        return false;
    }
    double v = a.setting;
    switch (net.type[k]) {
    case LinkType::PRV:
    case LinkType::PSV:
    // This divides by the same factors that setting_scale multiplies by, turning a rule value back
    // into the model's units.
    case LinkType::PBV: v /= net.units.pressure; break;
    case LinkType::FCV: v /= net.units.flow; break;
    default: break;
    }
    // Setting changes of 0.001 or less are ignored and report no change.
    if (std::abs(v - s.setting[k]) <= 0.001)
        return false;
    order_setting(net, s, k, v);
    return true;
}

} // namespace

bool apply_rules(const NetworkView &net, HydraulicState &s, std::int64_t t, std::int64_t dt) {
    const RuleReader reader(net, s, t, dt);
    std::vector<Queued> queue;
    for (const RuleDefinition &rule : net.rules) {
        const auto &actions = premises_hold(reader, rule) ? rule.then_actions : rule.else_actions;
        for (const RuleAction &a : actions) {
            bool found = false;
            // A later rule replaces a queued action for the same link only with a strictly higher
            // priority. On a tie the earlier rule wins.
            for (Queued &q : queue)
                if (q.action->link == a.link) {
                    found = true;
                    if (rule.priority > q.priority)
                        q = {&a, rule.priority};
                    break;
                }
            if (!found)
                queue.push_back({&a, rule.priority});
        }
    }
    bool changed = false;
    // Actions run in reverse order of each link's first appearance.
    for (auto it = queue.rbegin(); it != queue.rend(); ++it)
        changed |= take_action(net, s, *it->action);
    return changed;
}

} // namespace pyqul::solver
