// test_head_loss.cpp - head-loss formulas of pipes, pumps, valves and emitters against hand values.
#include "harness.hpp"

#include "solver/head_loss.hpp"

#include <cmath>

namespace solver = pyqul::solver;

namespace {

bool near(double a, double b, double tol = 1e-9) { return std::abs(a - b) <= tol * (1.0 + std::abs(b)); }

// Head loss of a link's coefficients: Y / P.
double loss(solver::Coefficients c) { return c.y / c.p; }

// Gradient dh/dq by central difference of the head loss.
template <class F> double slope(F f, double q) {
    const double h = 1e-6 * std::max(1.0, std::abs(q));
    return (loss(f(q + h)) - loss(f(q - h))) / (2 * h);
}

} // namespace

TEST_CASE(power_law_pipe_loss_gradient_and_low_flow_line) {
    const double r = 2.5, n = 1.852, km = 0.3;
    const auto pipe = [&](double q) { return solver::power_law_pipe(q, r, n, km, 1e-7); };
    for (double q : {0.5, 3.0, -2.0}) {
        CHECK(near(loss(pipe(q)), std::copysign(r * std::pow(std::abs(q), n) + km * q * q, q)));
        CHECK(near(1.0 / pipe(q).p, slope(pipe, q), 1e-5));
    }
    // Below the flow where the gradient reaches 1e-7 the loss is a line of slope 1e-7 / n.
    const auto c = solver::power_law_pipe(1e-12, r, n, 0.0, 1e-7);
    CHECK(near(1.0 / c.p, 1e-7 / n));
    CHECK(near(loss(c), 1e-7 / n * 1e-12));
}

TEST_CASE(darcy_weisbach_is_continuous_across_flow_regimes) {
    const double r = 40.0, d = 0.5, e = 0.0005, nu = 1.1e-5;
    const auto pipe = [&](double q) { return solver::darcy_weisbach_pipe(q, r, d, e, 0.0, nu); };
    const double laminar_edge = 500.0 * std::numbers::pi * nu * d, turbulent_edge = 2.0 * laminar_edge;
    for (double edge : {laminar_edge, turbulent_edge})
        CHECK(near(loss(pipe(edge * (1 - 1e-9))), loss(pipe(edge * (1 + 1e-9))), 1e-6));
    // Laminar: f = 64 / Re, so h = 16 pi nu d r q.
    CHECK(near(loss(pipe(0.5 * laminar_edge)), 16.0 * std::numbers::pi * nu * d * r * 0.5 * laminar_edge));
    for (double q : {1.5 * laminar_edge, 3.0, -3.0})
        CHECK(near(1.0 / pipe(q).p, slope(pipe, q), 1e-4));
}

TEST_CASE(pumps_follow_their_curves_and_speed) {
    solver::Units units; // US: gpm, feet
    // Power function h_gain = 200 - 1e-4 q^2 (gpm) stored as head-loss coefficients in cfs.
    solver::Pump p;
    p.kind = solver::PumpKind::PowerFunction;
    p.h0 = -200.0, p.n = 2.0, p.r = 1e-4 * units.flow * units.flow;
    const double q = 1000.0 / units.flow;
    CHECK(near(loss(solver::pump(q, p, 1.0, nullptr, units, 1e-7)), -(200.0 - 100.0)));
    // Affinity: at speed s the head at flow s q is s^2 times the head at q.
    CHECK(near(loss(solver::pump(0.8 * q, p, 0.8, nullptr, units, 1e-7)), -0.64 * 100.0));
    CHECK_EQ(solver::pump(q, p, 0.0, nullptr, units, 1e-7).p, 1.0 / solver::cbig);

    solver::Pump custom;
    custom.kind = solver::PumpKind::Custom;
    const solver::Curve curve{{0.0, 500.0, 1000.0}, {100.0, 90.0, 60.0}};
    CHECK(near(loss(solver::pump(750.0 / units.flow, custom, 1.0, &curve, units, 1e-7)), -75.0));
    // Beyond the last point the last segment goes on.
    CHECK(near(loss(solver::pump(1100.0 / units.flow, custom, 1.0, &curve, units, 1e-7)), -54.0));

    solver::Pump power;
    power.kind = solver::PumpKind::ConstantPower;
    power.r = -8.814 * 10.0; // 10 hp
    CHECK(near(loss(solver::pump(2.0, power, 1.0, nullptr, units, 1e-7)) * -2.0, 88.14));
}

TEST_CASE(valves_and_emitters) {
    // Open valve with minor loss km: h = km q |q|; without loss a 1e-6 resistance.
    CHECK(near(loss(solver::open_valve(-2.0, 0.5, 1e-7)), -2.0));
    CHECK_EQ(solver::open_valve(2.0, 0.0, 1e-7).p, 1.0 / solver::csmall);
    // A PBV imposes its setting as head loss while the open loss stays below it.
    CHECK(near(loss(solver::pressure_breaker(1.0, 0.5, 20.0, 1e-7)), 20.0));
    CHECK(near(loss(solver::pressure_breaker(10.0, 0.5, 20.0, 1e-7)), 50.0));
    // GPV: piecewise linear head loss against flow.
    solver::Units units;
    const solver::Curve curve{{0.0, 1000.0}, {0.0, 10.0}};
    CHECK(near(loss(solver::general_purpose_valve(500.0 / units.flow, curve, units)), 5.0));
    // Emitter h = k q^2.
    const auto e = solver::emitter(3.0, 2.0, 2.0, 1e-7);
    CHECK(near(e.h, 18.0));
    CHECK(near(e.g, 12.0));
}

TEST_CASE(pressure_driven_demand_inverts_the_delivery_law) {
    const double df = 2.0, pmin = 5.0, preq = 45.0, exponent = 0.5;
    CHECK_EQ(solver::delivered_demand(4.0, df, pmin, preq, exponent), 0.0);
    CHECK_EQ(solver::delivered_demand(50.0, df, pmin, preq, exponent), df);
    const double d = solver::delivered_demand(15.0, df, pmin, preq, exponent);
    CHECK(near(d, df * 0.5));
    // The head loss at that demand is the pressure above the minimum (barriers are negligible inside).
    CHECK(near(solver::pressure_demand(d, df, preq - pmin, 1.0 / exponent).h, 10.0, 1e-6));
}

TEST_CASE(positional_valve_loss_follows_the_opening) {
    const double km0 = 2.0;
    // Without a curve the flow coefficient is proportional to the opening.
    CHECK(near(solver::positional_valve_loss(km0, 50.0, nullptr), km0 / 0.25));
    CHECK_EQ(solver::positional_valve_loss(km0, 100.0, nullptr), km0);
    CHECK_EQ(solver::positional_valve_loss(km0, 150.0, nullptr), km0);
    CHECK_EQ(solver::positional_valve_loss(km0, 0.0, nullptr), solver::cbig);
    CHECK_EQ(solver::positional_valve_loss(km0, 1e-9, nullptr), solver::cbig); // capped
    const solver::Curve curve{{10.0, 50.0, 90.0}, {5.0, 30.0, 85.0}};
    const struct {
        double open, percent; // opening and the flow coefficient it gives, in percent
    } cases[] = {
        {5.0, 2.5},                           // below the first point: towards the origin
        {40.0, 23.75},                        // between points
        {95.0, 85.0 + 5.0 * 84.0 / 89.0},     // beyond the last point: EPANET's extension
    };
    for (const auto &c : cases) {
        const double k = c.percent / 100.0;
        CHECK(near(solver::positional_valve_loss(km0, c.open, &curve), km0 / (k * k)));
    }
    // A curve ending at 1 % open does not divide by zero.
    const solver::Curve ending_at_one{{0.5, 1.0}, {20.0, 40.0}};
    CHECK(std::isfinite(solver::positional_valve_loss(km0, 50.0, &ending_at_one)));
}

TEST_CASE(barred_outflows_cannot_turn_into_inflows) {
    // A leakage term h = (q / k)^n carries the law's flow at positive pressure ...
    const auto area = solver::leak_term(0.5, 0.1, solver::leak_area_exponent, 1e-7);
    CHECK(near(area.h, 25.0, 1e-6));
    CHECK(near(solver::pipe_leakage(25.0, 0.1, 0.0), 0.5));
    CHECK(near(solver::pipe_leakage(4.0, 0.1, 0.02), 0.1 * 2.0 + 0.02 * 8.0));
    CHECK_EQ(solver::pipe_leakage(-3.0, 0.1, 0.02), 0.0);
    // ... and a steep barrier below zero flow, where the head loss plunges.
    const auto back = solver::leak_term(-1e-3, 0.1, solver::leak_expansion_exponent, 1e-7);
    CHECK(back.g > 1e8);
    CHECK(back.h < -1e5);
    solver::HeadLoss e = solver::emitter(-1e-3, 2.0, 2.0, 1e-7);
    solver::add_lower_barrier(e, -1e-3);
    CHECK(e.h < -1e5);
}
