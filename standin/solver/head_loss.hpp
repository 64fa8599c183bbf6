// head_loss.hpp - head loss and its gradient for each kind of link, emitters and pressure-driven demands.
#pragma once

#include "solver/network_view.hpp"

namespace pyqul::solver {

// A link's linearised equation in the form the gradient method uses: P = 1 / gradient and
// Y = head loss / gradient, from which the flow correction is Y - P * (H1 - H2).
struct Coefficients {
    double p = 0.0, y = 0.0;
};

// A head loss (signed like the flow) and its gradient.
struct HeadLoss {
    double h = 0.0, g = 0.0;
};

// A closed link: a linear resistance of 1e8.
inline Coefficients closed_link(double q) noexcept { return {1.0 / cbig, q}; }

// Hazen-Williams or Chezy-Manning pipe of resistance r, exponent n and minor loss km.
Coefficients power_law_pipe(double q, double r, double n, double km, double rqtol) noexcept;

// Darcy-Weisbach pipe of resistance r, diameter d, roughness e (feet) and minor loss km.
Coefficients darcy_weisbach_pipe(double q, double r, double d, double e, double km, double viscosity) noexcept;

// An open valve whose only loss is its minor loss km.
Coefficients open_valve(double q, double km, double rqtol) noexcept;

// A pressure breaker valve of head-loss setting `setting`.
Coefficients pressure_breaker(double q, double km, double setting, double rqtol) noexcept;

// A general-purpose valve following `curve` (head loss against flow in the model's units).
Coefficients general_purpose_valve(double q, const Curve &curve, const Units &units) noexcept;

// The minor loss coefficient of a positional control valve of fully open coefficient km0 at
// `percent_open`, from its opening curve (percent open against percent of the open flow
// coefficient), or proportional to the opening without one.
double positional_valve_loss(double km0, double percent_open, const Curve *curve) noexcept;

// An open pump at relative speed s (closed coefficients when s is 0).
Coefficients pump(double q, const Pump &pump, double s, const Curve *curve, const Units &units, double rqtol) noexcept;

// An emitter of coefficient ke (head loss = ke q^qexp) carrying flow q.
HeadLoss emitter(double q, double ke, double qexp, double rqtol) noexcept;

// Adds a smooth barrier that keeps the flow q of an emitter-like term from going negative.
void add_lower_barrier(HeadLoss &l, double q) noexcept;

// Exponents of the head loss of a junction's two pipe-leakage terms: flow through a fixed area
// grows with the square root of pressure, through an area widening with pressure with its 1.5th power.
inline constexpr double leak_area_exponent = 2.0;
inline constexpr double leak_expansion_exponent = 2.0 / 3.0;

// A leakage term of coefficient k (flow = k p^(1/n)) carrying flow q: the head loss
// (q / k)^n of an emitter that cannot take water in.
HeadLoss leak_term(double q, double k, double n, double rqtol) noexcept;

// The leakage of a junction at pressure head p from its two coefficients.
double pipe_leakage(double p, double area, double expansion) noexcept;

// The demand d of a node of full demand df seen as a head loss above its minimum pressure:
// dp (required minus minimum pressure) times (d / df)^n, with barriers that keep 0 <= d <= df.
HeadLoss pressure_demand(double d, double df, double dp, double n) noexcept;

// Demand delivered at pressure head p (above the node) under pressure-driven analysis.
double delivered_demand(double p, double df, double pmin, double preq, double exponent) noexcept;

} // namespace pyqul::solver
