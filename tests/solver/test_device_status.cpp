// test_device_status.cpp - status rules of check valves, pumps, PRVs, PSVs, FCVs and links at tanks.
#include "harness.hpp"

#include "solver/device_status.hpp"

namespace solver = pyqul::solver;
using S = solver::LinkStatus;

namespace {
constexpr solver::StatusTolerances tol{0.0005, 0.0001};

// A pressure valve case: status before, flow, heads up- and downstream, status expected.
struct ValveCase {
    S from;
    double q, h1, h2;
    S expected;
};
} // namespace

TEST_CASE(check_valves_close_against_reverse_head_or_flow) {
    struct Case {
        S from;
        double dh, q;
        S expected;
    };
    // Reverse flow closes an open valve even when the head difference is tiny and favourable, as
    // the last case shows.
    const Case cases[] = {
        {S::Open, -1.0, 1.0, S::Closed},    // head against the valve
        {S::Open, 1.0, -1.0, S::Closed},    // reverse flow
        {S::Closed, 1.0, 0.5, S::Open},     // head for the valve
        {S::Closed, 0.0001, 0.5, S::Closed}, // within tolerance: unchanged
        {S::Open, 0.0001, -1.0, S::Closed},
    };
    for (const Case &c : cases)
        CHECK_EQ(solver::check_valve_status(c.from, c.dh, c.q, tol), c.expected);
}

TEST_CASE(pumps_close_beyond_shutoff_head) {
    solver::Pump p;
    p.hmax = 100.0;
    // With hmax 100, a third argument of 100.1 exceeds the shutoff and gives XHead. At speed 0.5
    // the shutoff scales by 0.5^2, so 100 * 0.25 = 25.
    CHECK_EQ(solver::pump_status(p, 1.0, 1.0, 100.1, tol), S::XHead);
    CHECK_EQ(solver::pump_status(p, 1.0, 1.0, 99.0, tol), S::Open);
    CHECK_EQ(solver::pump_status(p, 0.5, 1.0, 26.0, tol), S::XHead); // shutoff 25 at half speed
    p.kind = solver::PumpKind::ConstantPower;
    // A constant-power pump with zero flow is closed for the time being.
    CHECK_EQ(solver::pump_status(p, 1.0, 0.0, 1e6, tol), S::TempClosed);
}

TEST_CASE(pressure_reducing_valve_transitions) {
    const double hset = 100.0, km = 0.0;
    // With setting 100, an active PRV opens fully when upstream head 99 falls below the setting.
    // An open one turns active when downstream head 101 exceeds it. A closed one reopens only
    // while upstream head stays above downstream head (95 against 96 stays closed).
    const ValveCase cases[] = {
        {S::Active, -1.0, 120, 100, S::Closed}, {S::Active, 1.0, 99, 98, S::Open},
        {S::Active, 1.0, 120, 100, S::Active},  {S::Open, 1.0, 120, 101, S::Active},
        {S::Open, 1.0, 120, 99, S::Open},       {S::Closed, 0.0, 120, 90, S::Active},
        {S::Closed, 0.0, 95, 90, S::Open},      {S::Closed, 0.0, 95, 96, S::Closed},
        {S::XPressure, 1.0, 90, 80, S::XPressure},
    };
    for (const ValveCase &c : cases)
        CHECK_EQ(solver::prv_status(c.from, km, c.q, c.h1, c.h2, hset, tol), c.expected);
}

TEST_CASE(pressure_sustaining_valve_transitions) {
    const double hset = 100.0, km = 0.0;
    // With setting 100, an open PSV turns active when upstream head 99 falls below the setting. A
    // closed one stays shut when upstream head 90 is below it, and reverse flow closes an open
    // one.
    const ValveCase cases[] = {
        {S::Active, 1.0, 100, 101, S::Open},   {S::Active, 1.0, 100, 90, S::Active},
        {S::Open, 1.0, 99, 90, S::Active},     {S::Open, -1.0, 120, 110, S::Closed},
        {S::Closed, 0.0, 120, 110, S::Open},   {S::Closed, 0.0, 120, 90, S::Active},
        {S::Closed, 0.0, 90, 80, S::Closed},
    };
    for (const ValveCase &c : cases)
        CHECK_EQ(solver::psv_status(c.from, km, c.q, c.h1, c.h2, hset, tol), c.expected);
}

TEST_CASE(flow_control_valve_transitions) {
    CHECK_EQ(solver::fcv_status(S::Active, 0.0, 1.0, 90, 100, 1.0, tol), S::XFcv);  // head against flow
    CHECK_EQ(solver::fcv_status(S::XFcv, 0.0, 1.5, 100, 90, 1.0, tol), S::Active); // delivers again
    // With km 20 at flow 1.0, the open loss of 20 exceeds the 10 of head available.
    CHECK_EQ(solver::fcv_status(S::Active, 20.0, 1.0, 100, 90, 1.0, tol), S::XFcv); // less than its open loss
    CHECK_EQ(solver::fcv_status(S::Active, 1.0, 1.0, 100, 90, 1.0, tol), S::Active);
}

TEST_CASE(links_at_full_or_empty_tanks_close_for_the_time_being) {
    solver::Tank t;
    // Levels run from hmin 10 to hmax 20. In these calls a negative flow fills the tank and a
    // positive flow draws from it.
    t.hmin = 10.0, t.hmax = 20.0;
    CHECK_EQ(solver::tank_link_status(S::Open, t, 20.0, -1.0), S::TempClosed); // would overfill
    CHECK_EQ(solver::tank_link_status(S::Open, t, 20.0, 1.0), S::Open);        // drains
    CHECK_EQ(solver::tank_link_status(S::Open, t, 10.0, 1.0), S::TempClosed);  // would overdraw
    // A link that is already closed stays closed.
    CHECK_EQ(solver::tank_link_status(S::Closed, t, 10.0, 1.0), S::Closed);
    t.overflow = true;
    // An overflowing tank keeps accepting inflow at its top level.
    CHECK_EQ(solver::tank_link_status(S::Open, t, 20.0, -1.0), S::Open);
}
