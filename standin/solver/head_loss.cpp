// head_loss.cpp - head loss and its gradient for each kind of link, emitters and pressure-driven demands.
#include "solver/head_loss.hpp"

#include "solver/curves.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyqul::solver {

namespace {

constexpr double pi = std::numbers::pi;
// Reynolds number is 4q / (pi d viscosity), so q / (viscosity d) is Re pi / 4: Re 2000 gives 500
// pi and Re 4000 gives 1000 pi.
constexpr double laminar_limit = 500.0 * pi;   // flow / (viscosity x diameter) at Re = 2000
constexpr double turbulent_limit = 1000.0 * pi; // at Re = 4000
// With w = q / (viscosity d), Re = 4w / pi, so a8 / w^0.9 equals 5.74 / Re^0.9. a9 turns a natural
// log into -2 log10, and ab is 5.74 / Re^0.9 at Re = 4000.
const double a8 = 5.74 * std::pow(pi / 4.0, 0.9);
const double a9 = -2.0 / std::log(10.0);
const double ab = 5.74 / std::pow(4000.0, 0.9);
const double ac = -1.5634601348517065795 * ab;

// Turns a head loss and gradient into P = 1 / g and Y = h / g, so g must not be zero: h = 2, g = 4
// gives P = 0.25, Y = 0.5.
Coefficients from(HeadLoss l) noexcept {
    const double p = 1.0 / l.g;
    return {p, l.h * p};
}

// Friction factor and its derivative with respect to flow, out of the laminar range.
HeadLoss friction_factor(double q, double e, double s) noexcept {
    const double w = q / s;
    if (w >= turbulent_limit) {
        const double y1 = a8 / std::pow(w, 0.9);
        const double y2 = e / 3.7 + y1;
        const double y3 = a9 * std::log(y2);
        const double f = 1.0 / (y3 * y3);
        // By the chain rule dy1/dq = -0.9 y1 / q, and f = y3^-2, so df/dq = -2 f / y3 * a9 / y2 *
        // (-0.9 y1 / q), which is the second value.
        return {f, 1.8 * f * y1 * a9 / y2 / y3 / q};
    }
    // Cubic interpolation between the laminar value and the turbulent one at Re = 4000.
    const double y2 = e / 3.7 + ab;
    const double y3 = a9 * std::log(y2);
    const double fa = 1.0 / (y3 * y3);
    const double fb = (2.0 + ac / (y2 * y3)) * fa;
    // r is 1 at Re = 2000 and 2 at Re = 4000. At r = 1 the cubic sums to 0.032 (64 / 2000, the
    // laminar value), and at r = 2 it sums to fa.
    const double r = w / laminar_limit;
    const double x1 = 7.0 * fa - fb;
    const double x2 = 0.128 - 17.0 * fa + 2.5 * fb;
    const double x3 = -0.128 + 13.0 * fa - 2.0 * fb;
    const double x4 = 0.032 - 3.0 * fa + 0.5 * fb;
    // The derivative is taken in r and then scaled by dr/dq = 1 / (s laminar_limit).
    return {x1 + r * (x2 + r * (x3 + r * x4)), (x2 + r * (2.0 * x3 + r * 3.0 * x4)) / s / laminar_limit};
}

} // namespace

Coefficients power_law_pipe(double q, double r, double n, double km, double rqtol) noexcept {
    const double a = std::abs(q);
    // g is the derivative of r a^n. Below rqtol, which happens at small flows when n > 1, the
    // gradient is held fixed and h becomes linear in a. Example: r = 2, n = 2, a = 3 gives g = 12
    // and h = 18.
    double g = n * r * std::pow(a, n - 1.0);
    double h;
    if (g < rqtol) {
        g = rqtol / n;
        h = g * a;
    } else {
        h = g * a / n;
    }
    if (km > 0.0) {
        h += km * a * a;
        g += 2.0 * km * a;
    }
    // Head loss takes the sign of the flow, while the gradient stays positive.
    return from({q < 0.0 ? -h : h, g});
}

Coefficients darcy_weisbach_pipe(double q, double r, double d, double e, double km, double viscosity) noexcept {
    const double a = std::abs(q);
    const double s = viscosity * d;
    if (a / s <= laminar_limit) {
        // The laminar friction factor 64 / Re equals 16 pi s / q, so f r q^2 becomes rl q.
        const double rl = 16.0 * pi * s * r;
        return from({q * (rl + km * a), rl + 2.0 * km * a});
    }
    const HeadLoss f = friction_factor(a, e / d, s);
    const double r1 = f.h * r + km;
    // The gradient is d(r1 a q)/dq by the product rule, where r1 itself varies with q through f.
    return from({r1 * a * q, 2.0 * r1 * a + f.g * r * a * a});
}

Coefficients open_valve(double q, double km, double rqtol) noexcept {
    if (km <= 0.0)
        return {1.0 / csmall, q};
    double g = 2.0 * km * std::abs(q);
    double h;
    if (g < rqtol) {
        g = rqtol / 2.0;
        h = q * g;
    } else {
        h = q * g / 2.0;
    }
    return from({h, g});
}

Coefficients pressure_breaker(double q, double km, double setting, double rqtol) noexcept {
    // With no setting, or when the minor loss alone already exceeds the setting, the valve behaves
    // as an open valve.
    if (setting == missing || setting == 0.0 || km * q * q > setting)
        return open_valve(q, km, rqtol);
    // A gradient of 1 / cbig fixes the head loss at `setting` for any flow.
    return {cbig, setting * cbig};
}

Coefficients general_purpose_valve(double q, const Curve &curve, const Units &units) noexcept {
    const double a = std::max(std::abs(q), 1e-6);
    const Segment s = segment_at(curve, a * units.flow);
    const double h0 = s.h0 / units.length;
    const double r = std::max(s.r * units.flow / units.length, 1e-6);
    // Gives the head loss h0 + r |q| with the sign of q, on the curve segment at the flow
    // converted to model units. The flow and slope are floored at 1e-6.
    return {1.0 / r, (h0 / r + a) * (q < 0.0 ? -1.0 : 1.0)};
}

double positional_valve_loss(double km0, double percent_open, const Curve *curve) noexcept {
    if (percent_open >= 100.0)
        return km0;
    if (percent_open <= 0.0)
        return cbig;
    double ratio = percent_open; // flow coefficient as a percentage of the fully open one
    if (curve != nullptr && !curve->x.empty()) {
        const auto &x = curve->x;
        const auto &y = curve->y;
        if (percent_open <= x.front()) {
            ratio = percent_open * y.front() / x.front();
        } else if (percent_open >= x.back()) {
            // EPANET extends the last point towards (1, 1), not towards (100, 100).
            const double run = 1.0 - x.back();
            ratio = run == 0.0 ? y.back() : y.back() + (percent_open - x.back()) * (1.0 - y.back()) / run;
        } else {
            // Without a curve, the flow coefficient scales with the opening. The loss goes as its
            // inverse square: km0 = 2 at 50% open gives 8.
            ratio = interpolate(*curve, percent_open);
        }
    }
    ratio = std::clamp(ratio / 100.0, 1e-6, 1.0);
    return std::min(km0 / (ratio * ratio), cbig);
}

Coefficients pump(double q, const Pump &p, double s, const Curve *curve, const Units &units, double rqtol) noexcept {
    if (s == 0.0)
        return closed_link(q);
    const double a = std::abs(q);
    switch (p.kind) {
    case PumpKind::Custom: {
        const Segment seg = segment_at(*curve, a / s * units.flow);
        const double h0 = seg.h0 / units.length;
        const double r = seg.r * units.flow / units.length;
        // The head loss is negative because the pump adds head. The speed s scales the curve by
        // affinity, looking it up at a / s.
        return from({-h0 * s * s - r * s * q, std::max(-r * s, csmall)}); // a vertical segment stays finite
    }
    case PumpKind::ConstantPower: {
        const double r = p.r * s * s * s;
        // Head loss r / q has gradient -r / q^2. Zero flow forces the closed case.
        const double g = a > 0.0 ? -r / (a * a) : cbig * 2.0;
        if (g > cbig)
            return closed_link(q);
        if (g < csmall)
            return {1.0 / csmall, q};
        return from({r / q, g});
    }
    case PumpKind::PowerFunction: break;
    }
    // Scaling r by s^(2 - n) keeps the curve consistent with affinity laws at speed s.
    const double r = p.r * std::pow(s, 2.0 - p.n);
    if (std::abs(p.n - 1.0) < 1e-6)
        return from({p.h0 * s * s + r * q, r});
    const double g = p.n * r * std::pow(a, p.n - 1.0);
    if (g < rqtol)
        return from({p.h0 * s * s + rqtol * q, rqtol});
    return from({p.h0 * s * s + g * q / p.n, g});
}

HeadLoss emitter(double q, double ke, double qexp, double rqtol) noexcept {
    ke = std::max(1e-6, ke);
    double g = qexp * ke * std::pow(std::abs(q), qexp - 1.0);
    if (g < rqtol) {
        g = rqtol / qexp;
        return {g * q, g};
    }
    // Head loss is ke |q|^(qexp - 1) q. Small gradients are floored the same way as in
    // power_law_pipe.
    return {g * q / qexp, g};
}

void add_lower_barrier(HeadLoss &l, double q) noexcept {
    const double a = 1e9 * q;
    const double b = std::sqrt(a * a + 1e-6);
    // (a - b) / 2 is about 0 for q > 0 and about 1e9 q for q < 0. Example: q = -0.001 adds -1e6 to
    // h and about 1e9 to g; g gains the derivative 5e8 (1 - a / b).
    l.h += (a - b) / 2.0;
    l.g += 5e8 * (1.0 - a / b);
}

HeadLoss leak_term(double q, double k, double n, double rqtol) noexcept {
    // k^-n makes the emitter's head loss (q / k)^n.
    HeadLoss l = emitter(q, std::pow(k, -n), n, rqtol);
    add_lower_barrier(l, q);
    return l;
}

double pipe_leakage(double p, double area, double expansion) noexcept {
    if (p <= 0.0)
        return 0.0;
    // Zero or negative pressure leaks nothing.
    return area * std::sqrt(p) + expansion * p * std::sqrt(p);
}

HeadLoss pressure_demand(double d, double df, double dp, double n) noexcept {
    const double ratio = std::abs(d) / df;
    // g is the derivative of dp (|d| / df)^n, so g d / n gives the head loss itself.
    const double g = n * dp * std::pow(ratio, n - 1.0) / df;
    HeadLoss l{g * d / n, g};
    // Smooth barriers at d = 0 and d = df.
    add_lower_barrier(l, d);
    const double a = 1e9 * (d - df);
    const double b = std::sqrt(a * a + 1e-6);
    // This mirrors the lower barrier: it adds about 1e9 (d - df) once d exceeds df.
    l.h += (a + b) / 2.0;
    l.g += 5e8 * (1.0 + a / b);
    return l;
}

double delivered_demand(double p, double df, double pmin, double preq, double exponent) noexcept {
    if (p <= pmin)
        return 0.0;
    if (p >= preq)
        return df;
    // Example: pmin 0, preq 20, exponent 0.5 and p = 5 deliver df * 0.25^0.5 = df / 2.
    return df * std::pow((p - pmin) / (preq - pmin), exponent);
}

} // namespace pyqul::solver
