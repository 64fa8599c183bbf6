// network_view.hpp - the network as the solver reads it: arrays per field, internal units, junctions first.
#pragma once

#include "solver/quality_view.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pyqul::solver {

// Internal units are feet, cubic feet per second and seconds.
inline constexpr double missing = -1e10; // a valve setting that does not regulate
inline constexpr double cbig = 1e8;
inline constexpr double csmall = 1e-6;
inline constexpr double qzero = 1e-6;
inline constexpr double minor_loss_factor = 0.02517; // 8 / (pi^2 g), feet and cfs

enum class LinkType : std::uint8_t { Pipe, CheckValve, Pump, PRV, PSV, PBV, FCV, TCV, GPV, PCV };

// Link status codes, in EPANET's order: every code up to Closed computes as closed.
enum class LinkStatus : std::uint8_t { XHead, TempClosed, Closed, Open, Active, XFlow, XFcv, XPressure };

inline bool is_closed(LinkStatus status) noexcept { return status <= LinkStatus::Closed; }
inline bool is_valve(LinkType type) noexcept { return type >= LinkType::PRV; }

enum class HeadLossFormula : std::uint8_t { HazenWilliams, DarcyWeisbach, ChezyManning };

// A curve in the model's units.
struct Curve {
    std::vector<double> x, y;
};

enum class PumpKind : std::uint8_t { PowerFunction, Custom, ConstantPower };

// A pump's head curve as head-loss coefficients (internal units): h = h0 + r q^n for power functions.
struct Pump {
    std::size_t link = 0;
    PumpKind kind = PumpKind::PowerFunction;
    double h0 = 0.0, r = 0.0, n = 1.0;
    double q0 = 1.0, qmax = 0.0, hmax = 0.0;
    int curve = -1;             // head curve of a custom pump
    int speed_pattern = -1;
    int efficiency_curve = -1;
};

// A tank: heads, volumes and area in internal units.
struct Tank {
    std::size_t node = 0;
    double area = 0.0;
    double hmin = 0.0, hmax = 0.0, h0 = 0.0;
    double vmin = 0.0, vmax = 0.0, v0 = 0.0;
    int volume_curve = -1;
    bool overflow = false;
};

// Conversion factors: model units per internal unit.
struct Units {
    bool us = true;
    double flow = 448.831;
    double length = 1.0; // elevation, head, length, level
    double diameter = 12.0;
    double pressure = 0.4333;
    double volume = 1.0;
    double power = 1.0; // kW per hp in SI, 1 in US
};

// Options of the hydraulic solution, internal units.
struct HydraulicOptions {
    HeadLossFormula formula = HeadLossFormula::HazenWilliams;
    double hexp = 1.852;
    double viscosity = 1.1e-5;
    double specific_gravity = 1.0;
    int trials = 200;
    double accuracy = 0.001;
    int extra_trials = -1; // UNBALANCED: -1 stop, 0 continue, n continue n more trials
    int check_frequency = 2;
    int max_check = 10;
    double damp_limit = 0.0;
    double head_error = 0.0;
    double flow_change = 0.0;
    double htol = 0.0005, qtol = 0.0001, rqtol = 1e-7;
    double qexp = 2.0; // emitter head loss exponent: 1 / EMITTER EXPONENT
    bool emitter_backflow = true; // BACKFLOW ALLOWED: emitters may take water in
    double demand_multiplier = 1.0;
    bool pressure_driven = false;
    double pmin = 0.0, preq = 0.1, pexp = 0.5; // pressures as heads in feet
    double global_efficiency = 75.0;
};

// Time options in seconds, after EPANET's adjustments between them.
struct TimeOptions {
    std::int64_t duration = 0, hydraulic_step = 3600, pattern_step = 3600, pattern_start = 0;
    std::int64_t report_step = 3600, report_start = 0, rule_step = 360, clock_start = 0;
};

// When a simple control acts.
enum class ControlKind : std::uint8_t { LowLevel, HighLevel, Timer, TimeOfDay };

// A simple control with its threshold as a head and its setting in internal units.
struct SimpleControl {
    ControlKind kind = ControlKind::Timer;
    std::size_t link = 0;
    std::size_t node = 0; // level controls
    double grade = 0.0;
    std::int64_t time = 0;
    LinkStatus status = LinkStatus::Open;
    double setting = missing;
};

enum class RuleVariable : std::uint8_t {
    Demand, Head, Pressure, Level, FillTime, DrainTime, Flow, Status, Setting, SystemDemand, Time, ClockTime
};
enum class Relation : std::uint8_t { Eq, Ne, Le, Ge, Lt, Gt };

// A rule premise, its value in the model's units (seconds for times).
struct RulePremise {
    bool is_or = false;
    RuleVariable variable = RuleVariable::Head;
    std::size_t index = 0; // node or link
    Relation relation = Relation::Eq;
    double value = 0.0;
    LinkStatus status = LinkStatus::Open; // Status premises: Open, Closed or Active
};

// A rule action: a status, or a setting in the model's units.
struct RuleAction {
    std::size_t link = 0;
    bool is_status = true;
    LinkStatus status = LinkStatus::Open;
    double setting = 0.0;
};

struct RuleDefinition {
    std::vector<RulePremise> premises;
    std::vector<RuleAction> then_actions, else_actions;
    double priority = 0.0;
};

// The network in arrays per field. Nodes: junctions 0..junctions-1, then reservoirs and tanks.
struct NetworkView {
    std::size_t junctions = 0;
    std::size_t nodes = 0;
    std::size_t links = 0;

    // Nodes.
    std::vector<std::string> node_ids;
    std::vector<std::size_t> node_model_pos; // position of each node in the model
    std::vector<double> elevation;
    std::vector<double> emitter;             // per junction: head-loss coefficient, 0 without emitter
    std::vector<double> leak_area;           // per junction: pipe leakage through fixed area, cfs per ft^0.5
    std::vector<double> leak_expansion;      // per junction: pipe leakage through widening area, cfs per ft^1.5
    std::vector<std::size_t> demand_start;   // per junction + 1: demand categories
    std::vector<double> demand_base;
    std::vector<int> demand_pattern;
    std::vector<int> head_pattern;           // per node: reservoir head pattern, -1 without
    std::vector<int> tank_of_node;           // per node: index into tanks, -1 for others
    std::vector<Tank> tanks;

    // Links, in the model's order.
    std::vector<std::string> link_ids;
    std::vector<std::size_t> from, to;
    std::vector<LinkType> type;
    std::vector<double> diameter, length, resistance, minor_loss, roughness;
    std::vector<LinkStatus> initial_status;
    std::vector<double> initial_setting;
    std::vector<int> pump_of_link;
    std::vector<Pump> pumps;
    std::vector<int> opening_curve; // per link: a PCV's opening curve, -1 without

    std::vector<std::vector<double>> patterns;
    std::vector<Curve> curves;
    std::vector<SimpleControl> controls;
    std::vector<RuleDefinition> rules;

    Units units;
    HydraulicOptions options;
    TimeOptions times;
    QualityView quality;

    bool is_junction(std::size_t node) const noexcept { return node < junctions; }

    // The factor of pattern `pattern` in pattern period `period` (1 without a pattern).
    double pattern_factor(int pattern, std::int64_t period) const noexcept {
        if (pattern < 0)
            return 1.0;
        const auto &f = patterns[static_cast<std::size_t>(pattern)];
        return f[static_cast<std::size_t>(period % static_cast<std::int64_t>(f.size()))];
    }
};

} // namespace pyqul::solver
