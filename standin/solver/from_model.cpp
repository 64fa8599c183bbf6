// from_model.cpp - translates the network model into the solver's network view (the one place that reads the model).
#include "solver/from_model.hpp"

#include "model/project.hpp"
#include "model/text.hpp"
#include "solver/curves.hpp"
#include "solver/failure.hpp"
#include "solver/quality_from_model.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace pyqul::solver {

namespace {

using model::iequals;

// Flows in model units are divided by the factor of their flow unit to get internal flows. The
// table is indexed by the numeric value of settings.flow_units(), so its order must match that
// enumeration.
constexpr double flow_factors[] = {1.0, 448.831, 0.64632, 0.5382, 1.9837, 28.317, 1699.0, 2.4466, 101.94, 2446.6};
constexpr double feet_per_metre_inverse = 0.3048; // metres per foot
constexpr double hp_per_unit_power = 8.814;       // 550 / 62.4: head x flow per hp, feet and cfs

// Returns the option parsed as a number, or nullopt when the option is absent; otherwise it
// returns whatever parse_number gives for the text.
std::optional<double> number_option(const model::Settings &settings, std::string_view key) {
    const auto text = settings.option(key);
    if (!text)
        return std::nullopt;
    return model::parse_number(*text);
}

// Model values are divided by these factors to reach internal units. For SI, length is metres per
// foot, so an elevation of 30.48 m becomes 100 ft, and diameters in millimetres are divided by
// 304.8 mm per foot. Fields not set here keep the defaults of Units.
Units units_of(const model::Settings &settings, double specific_gravity) {
    Units units;
    const auto flow = settings.flow_units();
    units.us = model::is_us_customary(flow);
    units.flow = flow_factors[static_cast<int>(flow)];
    if (units.us) {
        units.pressure = 0.4333 * specific_gravity;
    } else {
        units.length = feet_per_metre_inverse;
        units.diameter = 304.8;
        units.pressure = feet_per_metre_inverse;
        units.volume = std::pow(feet_per_metre_inverse, 3);
        units.power = 0.7457;
    }
    return units;
}

// UNBALANCED: STOP, or CONTINUE with an optional number of extra trials.
int extra_trials_of(const model::Settings &settings) {
    // Returns -1 when the option is absent or its first word does not start with C, which makes a
    // run halt at the first unconverged solution. "CONTINUE 10" gives 10, "CONTINUE" gives 0, and
    // a negative count is raised to 0.
    const auto text = settings.option("UNBALANCED");
    if (!text)
        return -1;
    const auto words = model::tokenize(*text);
    if (words.empty() || !iequals(words[0].substr(0, 1), "C"))
        return -1;
    if (words.size() > 1)
        if (const auto n = model::parse_number(words[1]))
            return std::max(0, static_cast<int>(*n));
    return 0;
}

HydraulicOptions options_of(const model::Settings &settings, const Units &units, double sg) {
    HydraulicOptions o;
    o.specific_gravity = sg;
    if (const auto f = settings.option("HEADLOSS")) {
        if (iequals(*f, "D-W"))
            o.formula = HeadLossFormula::DarcyWeisbach;
        else if (iequals(*f, "C-M"))
            o.formula = HeadLossFormula::ChezyManning;
    }
    // The flow exponent of the head-loss law is 1.852 for Hazen-Williams and 2 for the other
    // formulas.
    o.hexp = o.formula == HeadLossFormula::HazenWilliams ? 1.852 : 2.0;
    // A viscosity above 1e-3 is read as relative and scaled by 1.1e-5, so 1 gives 1.1e-5. Smaller
    // values are taken as absolute, and SI values are divided by 0.3048 squared.
    if (const auto v = number_option(settings, "VISCOSITY"); v && *v > 0.0)
        o.viscosity = *v > 1e-3 ? *v * 1.1e-5 : (units.us ? *v : *v / (0.3048 * 0.3048));
    if (const auto v = number_option(settings, "TRIALS"); v && *v >= 1.0)
        o.trials = static_cast<int>(*v);
    // ACCURACY is held within 1e-5 to 0.1, so 1e-7 becomes 1e-5.
    if (const auto v = number_option(settings, "ACCURACY"); v && *v > 0.0)
        o.accuracy = std::clamp(*v, 1e-5, 1e-1);
    o.extra_trials = extra_trials_of(settings);
    if (const auto v = number_option(settings, "CHECKFREQ"); v && *v >= 1.0)
        o.check_frequency = static_cast<int>(*v);
    if (const auto v = number_option(settings, "MAXCHECK"); v && *v >= 1.0)
        o.max_check = static_cast<int>(*v);
    if (const auto v = number_option(settings, "DAMPLIMIT"); v && *v >= 0.0)
        o.damp_limit = *v;
    if (const auto v = number_option(settings, "HEADERROR"); v && *v >= 0.0)
        o.head_error = *v / units.length;
    if (const auto v = number_option(settings, "FLOWCHANGE"); v && *v >= 0.0)
        o.flow_change = *v / units.flow;
    // The option gives the emitter exponent and its inverse is stored, so 0.5 gives qexp 2.
    if (const auto v = number_option(settings, "EMITTER EXPONENT"); v && *v > 0.0)
        o.qexp = 1.0 / *v;
    if (const auto v = settings.option("BACKFLOW ALLOWED"))
        o.emitter_backflow = !iequals(*v, "NO");
    if (const auto v = number_option(settings, "DEMAND MULTIPLIER"); v && *v > 0.0)
        o.demand_multiplier = *v;
    if (const auto v = settings.option("DEMAND MODEL"))
        o.pressure_driven = iequals(*v, "PDA");
    // The required pressure is kept at least 0.1 above the minimum, in model units before
    // conversion; a minimum of 10 with a required pressure of 5 gives 10.1.
    const double pmin = number_option(settings, "MINIMUM PRESSURE").value_or(0.0);
    const double preq = number_option(settings, "REQUIRED PRESSURE").value_or(pmin + 0.1);
    o.pmin = pmin / units.pressure;
    o.preq = std::max(preq, pmin + 0.1) / units.pressure;
    if (const auto v = number_option(settings, "PRESSURE EXPONENT"); v && *v > 0.0)
        o.pexp = *v;
    return o;
}

// Time options with EPANET's relations between them; the model derives the quality and rule
// steps that a file leaves out.
TimeOptions times_of(const model::Times &t) {
    TimeOptions o;
    // Missing pattern and hydraulic steps default to 3600 s, and a missing report step defaults to
    // the pattern step. The hydraulic step is then cut to the smallest of the three, so hydraulic
    // 3600 with pattern 1800 gives 1800.
    o.duration = std::max<std::int64_t>(0, t.duration);
    o.pattern_step = t.pattern_step > 0 ? t.pattern_step : 3600;
    o.report_step = t.report_step > 0 ? t.report_step : o.pattern_step;
    o.hydraulic_step = t.hydraulic_step > 0 ? t.hydraulic_step : 3600;
    o.hydraulic_step = std::min({o.hydraulic_step, o.pattern_step, o.report_step});
    o.pattern_start = t.pattern_start;
    // A report start that lies past the duration falls back to 0.
    o.report_start = t.report_start > o.duration ? 0 : t.report_start;
    o.clock_start = t.start_clocktime % 86400;
    // The rule step defaults to a tenth of the hydraulic step and never exceeds it; step_within
    // below does this.
    o.rule_step = step_within(t.rule_step, o.hydraulic_step);
    return o;
}

// Builds the view step by step; every lookup by identifier goes through the model's registries.
class Translator {
public:
    // Keeps references to the project and to the extra-loss span, so both must outlive run.
    Translator(const model::Project &project, std::span<const double> extra)
        : project_(project), net_(project.network), extra_(extra) {}

    // The units come first because every conversion divides by them. Patterns and curves come
    // before nodes, whose demands and tank volume curves use them. Nodes fill node_index_ before
    // links read it. Energy, leakage and controls use the link types, ends and pump indices that
    // links() stores. A specific gravity that is absent or not positive counts as 1.
    NetworkView run() {
        const double sg = number_option(project_.settings, "SPECIFIC GRAVITY").value_or(1.0);
        v_.units = units_of(project_.settings, sg > 0.0 ? sg : 1.0);
        v_.options = options_of(project_.settings, v_.units, sg > 0.0 ? sg : 1.0);
        v_.times = times_of(project_.settings.times);
        patterns_and_curves();
        nodes();
        links();
        energy();
        leakage();
        controls();
        rules();
        v_.quality = quality_view_of(project_, v_);
        // The view is moved out, so each Translator yields one view.
        return std::move(v_);
    }

private:
    int pattern_index(const std::string &id) const { return solver::pattern_index(net_, id); }

    // An empty or unknown id gives -1, which the view treats as no curve.
    int curve_index(const std::string &id) const {
        if (id.empty())
            return -1;
        const auto pos = net_.curves.find(id);
        return pos ? static_cast<int>(*pos) : -1;
    }

    // The index of a curve that must exist and have points; `what` names it in the failure.
    int known_curve(const std::string &id, const std::string &what) const {
        const int curve = curve_index(id);
        if (curve < 0 || v_.curves[static_cast<std::size_t>(curve)].x.empty())
            throw Failure(FailureKind::BadCurve, what);
        return curve;
    }

    void patterns_and_curves() {
        // An empty pattern becomes a single factor of 1, so no stored pattern is left without
        // factors.
        for (const auto &p : net_.patterns)
            v_.patterns.push_back(p.factors.empty() ? std::vector<double>{1.0} : p.factors);
        for (const auto &c : net_.curves) {
            Curve curve;
            for (const auto &point : c.points) {
                curve.x.push_back(point.x);
                curve.y.push_back(point.y);
            }
            v_.curves.push_back(std::move(curve));
        }
        const auto option = project_.settings.option("PATTERN");
        // Demands without their own pattern use the pattern named by the PATTERN option, or else
        // the one named "1"; if that pattern does not exist, the default is -1.
        default_pattern_ = pattern_index(option ? *option : std::string("1"));
    }

    void nodes() {
        const auto &all = net_.nodes();
        node_index_.assign(all.size(), 0);
        // Two passes put all junctions first and then the reservoirs and tanks, each group in
        // model order. For example, model order R1, J1, T1, J2 gives J1 0, J2 1, R1 2 and T1 3.
        // The simulation relies on every index below junctions being a junction.
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t pos = 0; pos < all.size(); ++pos)
                if ((all[pos].kind == model::NodeKind::Junction) == (pass == 0)) {
                    node_index_[pos] = v_.node_ids.size();
                    v_.node_ids.push_back(all[pos].id);
                    v_.node_model_pos.push_back(pos);
                }
        v_.nodes = all.size();
        // demand_start begins with 0, and junction() appends the end of each junction's
        // categories. Because junctions come first, entry i+1 closes junction i.
        v_.demand_start.push_back(0);
        for (std::size_t i = 0; i < v_.nodes; ++i) {
            const model::Node &node = all[v_.node_model_pos[i]];
            // Every node starts with no tank and no head pattern; only reservoirs then get a head
            // pattern, and only tanks get a tank index.
            v_.tank_of_node.push_back(-1);
            v_.head_pattern.push_back(-1);
            if (node.kind == model::NodeKind::Junction) {
                ++v_.junctions;
                v_.elevation.push_back(node.elevation / v_.units.length);
                junction(node);
            } else if (node.kind == model::NodeKind::Reservoir) {
                v_.elevation.push_back(node.elevation / v_.units.length);
                v_.head_pattern.back() = pattern_index(node.pattern);
            } else {
                v_.elevation.push_back(node.elevation / v_.units.length);
                v_.tank_of_node.back() = static_cast<int>(v_.tanks.size());
                v_.tanks.push_back(tank(node, i));
            }
        }
    }

    // Each demand category converts its base by the flow factor; a category without its own
    // pattern takes the default pattern.
    void junction(const model::Node &node) {
        for (const auto &d : node.demands) {
            v_.demand_base.push_back(d.base / v_.units.flow);
            v_.demand_pattern.push_back(d.pattern.empty() ? default_pattern_ : pattern_index(d.pattern));
        }
        v_.demand_start.push_back(v_.demand_base.size());
        double ke = 0.0;
        // A junction without an emitter gets 0, which the simulation treats as having no emitter.
        // Otherwise the model coefficient raised to qexp is combined with the flow and pressure
        // conversions.
        if (node.emitter > 0.0) {
            const double e = v_.units.us ? 0.4333 * v_.options.specific_gravity : 0.3048;
            const double qexp = v_.options.qexp;
            ke = std::pow(v_.units.flow, qexp) / (e * std::pow(node.emitter, qexp));
        }
        v_.emitter.push_back(ke);
    }

    // Each head is the elevation plus a level, all in feet, and the area follows from the
    // diameter.
    Tank tank(const model::Node &node, std::size_t index) const {
        const Units &u = v_.units;
        Tank t;
        t.node = index;
        t.overflow = node.overflow;
        const double el = node.elevation / u.length;
        t.hmin = el + node.min_level / u.length;
        t.hmax = el + node.max_level / u.length;
        t.h0 = el + node.initial_level / u.length;
        const double d = node.diameter / u.length;
        t.area = std::numbers::pi * d * d / 4.0;
        t.volume_curve = curve_index(node.volume_curve);
        // With a volume curve, the three volumes are read off the curve at the levels in model
        // units and then converted; a curve without points is a failure.
        if (t.volume_curve >= 0) {
            const Curve &c = v_.curves[static_cast<std::size_t>(t.volume_curve)];
            if (c.x.empty())
                throw Failure(FailureKind::BadCurve, "volume curve of tank '" + node.id + "'");
            t.vmin = interpolate(c, node.min_level) / u.volume;
            t.vmax = interpolate(c, node.max_level) / u.volume;
            t.v0 = interpolate(c, node.initial_level) / u.volume;
            if (t.area <= 0.0)
                t.area = 1.0; // only marks the node as a tank of finite volume
        } else {
            // Without a curve, a positive min_volume sets vmin; otherwise vmin is the area times
            // the minimum level.
            t.vmin = node.min_volume > 0.0 ? node.min_volume / u.volume : t.area * node.min_level / u.length;
            // From levels, not heads: the rounding decides whether a full tank reaches hmax.
            const double min_level = node.min_level / u.length;
            t.v0 = t.vmin + t.area * (node.initial_level / u.length - min_level);
            t.vmax = t.vmin + t.area * (node.max_level / u.length - min_level);
        }
        return t;
    }

    void links() {
        const auto &all = net_.links();
        v_.links = all.size();
        const Units &u = v_.units;
        const auto &o = v_.options;
        for (std::size_t k = 0; k < all.size(); ++k) {
            const model::Link &link = all[k];
            v_.link_ids.push_back(link.id);
            // The end ids are looked up and then mapped to view indices without a check, so each
            // end must name an existing node.
            v_.from.push_back(node_index_[*net_.nodes().find(link.from)]);
            v_.to.push_back(node_index_[*net_.nodes().find(link.to)]);
            // The extra minor-loss coefficient is taken by link position, and is 0 past the end of
            // the span.
            const double extra = k < extra_.size() ? extra_[k] : 0.0;
            double d = link.diameter / u.diameter;
            double resistance = 0.0, km = 0.0, roughness = link.roughness;
            LinkType type = LinkType::Pipe;
            LinkStatus status = LinkStatus::Open;
            double setting = missing;
            int pump = -1, opening_curve = -1;
            switch (link.kind) {
            case model::LinkKind::Pipe:
                type = link.check_valve ? LinkType::CheckValve : LinkType::Pipe;
                status = link.status == model::LinkStatus::Closed ? LinkStatus::Closed : LinkStatus::Open;
                // For Darcy-Weisbach the roughness is divided by 1000 times the length factor;
                // 0.26 mm in SI gives 0.26 / 304.8, about 0.00085 ft.
                if (o.formula == HeadLossFormula::DarcyWeisbach)
                    roughness = link.roughness / (1000.0 * u.length);
                resistance = pipe_resistance(link.length / u.length, d, roughness);
                km = minor_loss_factor * (link.minor_loss + extra) / std::pow(d, 4);
                // A pipe's setting holds its roughness in model units.
                setting = link.roughness;
                break;
            case model::LinkKind::Pump:
                type = LinkType::Pump;
                // Pumps have no diameter and take resistance cbig. Their setting is the speed, or
                // 0 when closed, and a zero speed also closes them.
                d = 0.0;
                resistance = cbig;
                pump = static_cast<int>(v_.pumps.size());
                v_.pumps.push_back(pump_of(link, k));
                setting = link.status == model::LinkStatus::Closed ? 0.0 : link.speed;
                status = setting == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
                break;
            case model::LinkKind::Valve:
                type = valve_type(link.valve_type);
                resistance = csmall;
                // Valves take resistance csmall, and a valve without a positive diameter gets no
                // minor loss.
                km = d > 0.0 ? minor_loss_factor * (link.minor_loss + extra) / std::pow(d, 4) : 0.0;
                valve_state(link, type, status, setting);
                if (type == LinkType::PCV && !link.curve.empty())
                    opening_curve = known_curve(link.curve, "opening curve of valve '" + link.id + "'");
                break;
            }
            // Each pipe needs a positive diameter, length and roughness, and each valve a positive
            // diameter; pumps are exempt. A failure here ends the whole translation.
            if (link.kind != model::LinkKind::Pump &&
                !(d > 0.0 && (link.kind == model::LinkKind::Valve || (link.length > 0.0 && link.roughness > 0.0))))
                throw Failure(FailureKind::BadLink, "link '" + link.id + "'");
            v_.type.push_back(type);
            v_.diameter.push_back(d);
            v_.length.push_back(link.length / u.length);
            v_.resistance.push_back(resistance);
            v_.minor_loss.push_back(km);
            v_.roughness.push_back(roughness);
            v_.initial_status.push_back(status);
            v_.initial_setting.push_back(setting);
            v_.pump_of_link.push_back(pump);
            v_.opening_curve.push_back(opening_curve);
        }
    }

    // Valve kinds map one to one, and a value outside the enumeration gives TCV.
    static LinkType valve_type(model::ValveType t) {
        switch (t) {
        case model::ValveType::PRV: return LinkType::PRV;
        case model::ValveType::PSV: return LinkType::PSV;
        case model::ValveType::PBV: return LinkType::PBV;
        case model::ValveType::FCV: return LinkType::FCV;
        case model::ValveType::TCV: return LinkType::TCV;
        case model::ValveType::GPV: return LinkType::GPV;
        case model::ValveType::PCV: return LinkType::PCV;
        }
        return LinkType::TCV;
    }

    // A valve setting of the model in internal units.
    double valve_setting(LinkType type, double value) const {
        switch (type) {
        case LinkType::PRV:
        case LinkType::PSV:
        case LinkType::PBV: return value / v_.units.pressure;
        case LinkType::FCV: return value / v_.units.flow;
        default: return value;
        }
    }

    // Initial status and setting of a valve: regulating unless fixed open or closed.
    void valve_state(const model::Link &link, LinkType type, LinkStatus &status, double &setting) const {
        // A GPV stores the index of its head-loss curve as its setting and is never made active.
        if (type == LinkType::GPV) {
            setting = known_curve(link.curve, "head-loss curve of valve '" + link.id + "'");
            status = link.status == model::LinkStatus::Closed ? LinkStatus::Closed : LinkStatus::Open;
            return;
        }
        // Only an ACTIVE valve gets a converted setting; an OPEN or CLOSED valve keeps the setting
        // missing.
        if (link.status == model::LinkStatus::Active) {
            status = LinkStatus::Active;
            setting = valve_setting(type, link.setting);
        } else {
            status = link.status == model::LinkStatus::Closed ? LinkStatus::Closed : LinkStatus::Open;
        }
    }

    // Gives the coefficient that the head-loss law multiplies by a power of the flow.
    // Hazen-Williams gives 4.727·L/(C^1.852·d^4.871). Darcy-Weisbach gives L/(2·32.2·d·A²) with no
    // friction factor in it. Chezy-Manning squares a term in the roughness.
    double pipe_resistance(double length, double d, double roughness) const {
        switch (v_.options.formula) {
        case HeadLossFormula::HazenWilliams: return 4.727 * length / std::pow(roughness, 1.852) / std::pow(d, 4.871);
        case HeadLossFormula::DarcyWeisbach: {
            const double area = std::numbers::pi * d * d / 4.0;
            return length / 2.0 / 32.2 / d / (area * area);
        }
        case HeadLossFormula::ChezyManning: {
            const double c = 4.0 * roughness / (1.49 * std::numbers::pi * d * d);
            return c * c * std::pow(d / 4.0, -1.333) * length;
        }
        }
        return 0.0;
    }

    Pump pump_of(const model::Link &link, std::size_t k) const {
        const Units &u = v_.units;
        Pump p;
        p.link = k;
        p.speed_pattern = pattern_index(link.pattern);
        p.curve = curve_index(link.curve);
        // Without a head curve, a pump needs a positive power and becomes a constant-power pump,
        // with n -1, q0 1 and a large bound for qmax and hmax.
        if (p.curve < 0) {
            if (link.power <= 0.0)
                throw Failure(FailureKind::NoPumpCurve, "pump '" + link.id + "'");
            p.kind = PumpKind::ConstantPower;
            p.h0 = 0.0;
            p.n = -1.0;
            p.r = -hp_per_unit_power * link.power / u.power;
            p.q0 = 1.0;
            p.qmax = p.hmax = 1e10;
            return p;
        }
        const Curve &c = v_.curves[static_cast<std::size_t>(p.curve)];
        const auto bad = [&] { return Failure(FailureKind::BadPumpCurve, "head curve of pump '" + link.id + "'"); };
        if (c.x.empty())
            throw bad();
        // One point, or three points whose first flow is 0, define a power function. A single
        // point (q1, h1) gets a shutoff head of 1.33334·h1 and zero head at 2·q1. For (100, 75):
        // h0 ≈ 100, n = ln(100/25)/ln 2 ≈ 2, b = -25/100² = -0.0025, and qmax = (100/0.0025)^(1/2)
        // = 200.
        if (c.x.size() == 1 || (c.x.size() == 3 && c.x[0] == 0.0)) {
            double h0, h1, h2, q1, q2;
            if (c.x.size() == 1) {
                q1 = c.x[0], h1 = c.y[0], h0 = 1.33334 * h1, q2 = 2.0 * q1, h2 = 0.0;
            } else {
                h0 = c.y[0], q1 = c.x[1], h1 = c.y[1], q2 = c.x[2], h2 = c.y[2];
            }
            constexpr double tiny = 1e-6;
            // Heads must fall and flows must rise by more than 1e-6 between points, and the fit
            // needs n in (0, 20] with b negative; otherwise the pump fails with BadPumpCurve.
            if (h0 < tiny || h0 - h1 < tiny || h1 - h2 < tiny || q1 < tiny || q2 - q1 < tiny)
                throw bad();
            const double n = std::log((h0 - h2) / (h0 - h1)) / std::log(q2 / q1);
            const double b = -(h0 - h1) / std::pow(q1, n);
            if (n <= 0.0 || n > 20.0 || b >= 0.0)
                throw bad();
            p.kind = PumpKind::PowerFunction;
            p.h0 = -h0 / u.length;
            // b was fitted on model flows, so r is scaled by the flow factor raised to n when it
            // is converted.
            p.r = -b * std::pow(u.flow, n) / u.length;
            p.n = n;
            p.q0 = q1 / u.flow;
            p.qmax = std::pow(-h0 / b, 1.0 / n) / u.flow;
            p.hmax = h0 / u.length;
            return p;
        }
        // Any other curve is used point by point. Its heads must strictly fall, and q0 starts
        // midway between its first and last flows.
        for (std::size_t i = 1; i < c.y.size(); ++i)
            if (c.y[i] >= c.y[i - 1])
                throw bad();
        p.kind = PumpKind::Custom;
        p.qmax = c.x.back() / u.flow;
        p.q0 = (c.x.front() + c.x.back()) / 2.0 / u.flow;
        p.hmax = c.y.front() / u.length;
        return p;
    }

    // Calls `use` with the words of each line of the sections named `name` that the model keeps.
    template <typename Use> void kept_lines(std::string_view name, Use use) const {
        // Text after ';' is dropped before the line is split into words, and a line without ';' is
        // kept whole.
        for (const auto &section : project_.settings.kept_sections) {
            if (!iequals(section.name, name))
                continue;
            for (const auto &line : section.lines)
                use(model::tokenize(line.substr(0, line.find(';'))));
        }
    }

    // Global efficiency and pump efficiency curves from the [ENERGY] lines the model keeps.
    void energy() {
        kept_lines("ENERGY", [&](const std::vector<std::string> &words) {
            // EFFIC is compared only to the first five letters of the word, so EFFICIENCY also
            // matches.
            if (words.size() >= 3 && iequals(words[0], "GLOBAL") && iequals(words[1].substr(0, 5), "EFFIC")) {
                if (const auto v = model::parse_number(words[2]); v && *v > 0.0)
                    v_.options.global_efficiency = *v;
            } else if (words.size() >= 4 && iequals(words[0], "PUMP") && iequals(words[2].substr(0, 5), "EFFIC")) {
                // A line naming an unknown link, or a link that is not a pump, is ignored; an
                // unknown curve id stores -1.
                if (const auto k = net_.links().find(words[1]); k && v_.pump_of_link[*k] >= 0)
                    v_.pumps[static_cast<std::size_t>(v_.pump_of_link[*k])].efficiency_curve = curve_index(words[3]);
            }
        });
    }

    // Pipe leakage from the [LEAKAGE] lines the model keeps (pipe, leak area in mm² per 100
    // length units, its expansion in mm² per metre of pressure head), as the FAVAD law's two
    // coefficients at the pipe's junction ends: half to each, all to a lone junction end.
    void leakage() {
        v_.leak_area.assign(v_.junctions, 0.0);
        v_.leak_expansion.assign(v_.junctions, 0.0);
        kept_lines("LEAKAGE", [&](const std::vector<std::string> &words) {
            // Lines with fewer than two words, a link that is not a pipe, or values that are
            // unparsable or negative are skipped; a missing expansion counts as 0.
            if (words.size() < 2)
                return;
            const auto k = net_.links().find(words[0]);
            const auto area = model::parse_number(words[1]);
            const auto expansion = words.size() > 2 ? model::parse_number(words[2]) : std::optional<double>(0.0);
            if (!k || net_.links()[*k].kind != model::LinkKind::Pipe || !area || !expansion || *area < 0.0 ||
                *expansion < 0.0)
                return;
            constexpr double discharge = 4.8149766; // discharge coefficient 0.6 times sqrt(2g), feet
            constexpr double mm2_per_ft2 = 1e6 * 0.3048 * 0.3048;
            // The pipe length is taken in model units, counted in hundreds. For example, a length
            // of 1000 with 10 mm² gives 4.8149766 × 10 × 10 / 92903.04, about 0.00518.
            const double hundreds = net_.links()[*k].length / 100.0;
            const double area_k = discharge * *area * hundreds / mm2_per_ft2;
            const double expansion_k = discharge * *expansion * hundreds / mm2_per_ft2 * 0.3048;
            const std::size_t ends[] = {v_.from[*k], v_.to[*k]};
            // With junctions at both ends each gets half, with a junction at one end it gets all,
            // and a pipe between two fixed-head nodes adds nothing.
            const double share = v_.is_junction(ends[0]) && v_.is_junction(ends[1]) ? 0.5 : 1.0;
            for (const std::size_t i : ends)
                if (v_.is_junction(i)) {
                    v_.leak_area[i] += share * area_k;
                    v_.leak_expansion[i] += share * expansion_k;
                }
        });
    }

    // The status and setting that an OPEN, CLOSED or numeric order gives a link.
    void order(std::size_t k, bool numeric, bool open, double value, LinkStatus &status, double &setting) const {
        // Starts from the open flag with no setting. Pipes and check valves read a numeric order
        // only as closed at 0 and open otherwise. Pumps take the number as speed, or 1 and 0 for
        // OPEN and CLOSED, and a zero speed closes them. A GPV keeps its curve index, and other
        // valves given a number become active at the converted setting.
        const LinkType type = v_.type[k];
        status = open ? LinkStatus::Open : LinkStatus::Closed;
        setting = missing;
        if (type == LinkType::Pipe || type == LinkType::CheckValve) {
            if (numeric)
                status = value == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
        } else if (type == LinkType::Pump) {
            setting = numeric ? value : (open ? 1.0 : 0.0);
            if (numeric)
                status = value == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
        } else if (type == LinkType::GPV) {
            setting = v_.initial_setting[k];
        } else if (numeric) {
            setting = valve_setting(type, value);
            status = LinkStatus::Active;
        }
    }

    void controls() {
        for (const auto &c : net_.controls) {
            SimpleControl s;
            // The control's link id is looked up without a check, so it must name an existing
            // link.
            s.link = *net_.links().find(c.link);
            order(s.link, c.action == model::ControlAction::Setting, c.action == model::ControlAction::Open, c.setting,
                  s.status, s.setting);
            switch (c.trigger) {
            case model::ControlTrigger::NodeAbove:
            case model::ControlTrigger::NodeBelow: {
                s.kind = c.trigger == model::ControlTrigger::NodeAbove ? ControlKind::HighLevel : ControlKind::LowLevel;
                s.node = node_index_[*net_.nodes().find(c.node)];
                // A junction's control level is a pressure, while a tank's or reservoir's is a
                // level, so each uses its own factor. A tank at elevation 100 ft with level 20 ft
                // triggers at a grade of 120.
                const double scale = v_.is_junction(s.node) ? v_.units.pressure : v_.units.length;
                s.grade = v_.elevation[s.node] + c.level / scale;
                break;
            }
            case model::ControlTrigger::Time:
                s.kind = ControlKind::Timer;
                s.time = c.seconds; // the model keeps them truncated, as EPANET reads them
                break;
            case model::ControlTrigger::ClockTime:
                s.kind = ControlKind::TimeOfDay;
                // Clock times wrap to seconds within one day.
                s.time = c.seconds % 86400;
                break;
            }
            v_.controls.push_back(s);
        }
    }

    // Any word not listed, ">" and "ABOVE" among them, gives Gt.
    static Relation relation_of(const std::string &r) {
        if (r == "=" || r == "IS") return Relation::Eq;
        if (r == "<>" || r == "NOT") return Relation::Ne;
        if (r == "<=") return Relation::Le;
        if (r == ">=") return Relation::Ge;
        if (r == "<" || r == "BELOW") return Relation::Lt;
        return Relation::Gt;
    }

    // Any word other than CLOSED or ACTIVE gives Open.
    static LinkStatus status_word(const std::string &w) {
        if (iequals(w, "CLOSED")) return LinkStatus::Closed;
        if (iequals(w, "ACTIVE")) return LinkStatus::Active;
        return LinkStatus::Open;
    }

    RulePremise premise_of(const model::Premise &p) const {
        RulePremise r;
        r.is_or = p.conjunction == model::Conjunction::Or;
        r.relation = relation_of(p.relation);
        const std::string &a = p.attribute;
        const auto words = model::tokenize(p.value);
        // Unlisted SYSTEM attributes give ClockTime, unlisted node attributes give Head, and
        // unlisted link attributes give Flow. Any object word other than SYSTEM and the node kinds
        // is taken as a link.
        if (p.object == "SYSTEM") {
            r.variable = a == "DEMAND" ? RuleVariable::SystemDemand : a == "TIME" ? RuleVariable::Time : RuleVariable::ClockTime;
        } else if (p.object == "NODE" || p.object == "JUNCTION" || p.object == "RESERVOIR" || p.object == "TANK") {
            r.index = node_index_[*net_.nodes().find(p.id)];
            r.variable = a == "DEMAND"     ? RuleVariable::Demand
                         : a == "PRESSURE" ? RuleVariable::Pressure
                         : a == "LEVEL"    ? RuleVariable::Level
                         : a == "FILLTIME" ? RuleVariable::FillTime
                         : a == "DRAINTIME" ? RuleVariable::DrainTime
                                            : RuleVariable::Head;
        } else {
            r.index = *net_.links().find(p.id);
            r.variable = a == "STATUS" ? RuleVariable::Status : a == "SETTING" ? RuleVariable::Setting : RuleVariable::Flow;
        }
        // TIME and CLOCKTIME values are parsed rounded down, and a clock time wraps into one day.
        // STATUS reads its first word. Any other variable reads a number from its first word, or 0
        // when it cannot be parsed.
        if (r.variable == RuleVariable::Time)
            r.value = static_cast<double>(model::parse_duration(words, model::TimeRounding::Down));
        else if (r.variable == RuleVariable::ClockTime)
            r.value = static_cast<double>(model::parse_clocktime(words, model::TimeRounding::Down) % 86400);
        else if (r.variable == RuleVariable::Status)
            r.status = status_word(words.at(0));
        else
            r.value = model::parse_number(words.at(0)).value_or(0.0);
        return r;
    }

    // A STATUS action takes a status word. A numeric action on a pipe or check valve closes it at
    // 0 and opens it otherwise, assuming 1 when the number cannot be parsed. On other links the
    // number, or 0, becomes a setting action.
    RuleAction action_of(const model::RuleAction &a) const {
        RuleAction r;
        r.link = *net_.links().find(a.id);
        const LinkType type = v_.type[r.link];
        if (a.attribute == "STATUS") {
            r.status = status_word(a.value);
        } else if (type == LinkType::Pipe || type == LinkType::CheckValve) {
            r.status = model::parse_number(a.value).value_or(1.0) == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
        } else {
            r.is_status = false;
            r.setting = model::parse_number(a.value).value_or(0.0);
        }
        return r;
    }

    void rules() {
        for (const auto &rule : net_.rules) {
            RuleDefinition d;
            // A rule without a priority gets 0.
            d.priority = rule.priority.value_or(0.0);
            for (const auto &p : rule.premises)
                d.premises.push_back(premise_of(p));
            for (const auto &a : rule.then_actions)
                d.then_actions.push_back(action_of(a));
            for (const auto &a : rule.else_actions)
                d.else_actions.push_back(action_of(a));
            v_.rules.push_back(std::move(d));
        }
    }

    const model::Project &project_;
    const model::Network &net_;
    std::span<const double> extra_;
    NetworkView v_;
    std::vector<std::size_t> node_index_; // model position -> view index
    // Stays -1 until patterns_and_curves sets it, which must happen before junction() reads it.
    int default_pattern_ = -1;
};

} // namespace

// For example, given 0 with a 3600 s hydraulic step gives 360, given 7200 gives 3600, and a 5 s
// hydraulic step gives 0, which is raised to 1.
std::int64_t step_within(std::int64_t given, std::int64_t hydraulic_step) {
    const std::int64_t step = given > 0 ? given : hydraulic_step / 10;
    return std::max<std::int64_t>(1, std::min(step, hydraulic_step));
}

// An empty id skips the lookup, and both an empty and an unknown id give -1.
int pattern_index(const model::Network &network, const std::string &id) {
    const auto pos = id.empty() ? std::nullopt : network.patterns.find(id);
    return pos ? static_cast<int>(*pos) : -1;
}

// Builds the whole view with one Translator, and throws Failure for an unusable curve, pump or
// link.
NetworkView view_of(const model::Project &project, std::span<const double> extra_minor_loss) {
    return Translator(project, extra_minor_loss).run();
}

} // namespace pyqul::solver
