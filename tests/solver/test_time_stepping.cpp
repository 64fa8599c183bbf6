// test_time_stepping.cpp - the time steps of extended-period runs: report times, tank events, controls and rules.
#include "harness.hpp"

#include "model/inp_reader.hpp"
#include "model/project.hpp"
#include "solver/extended_period.hpp"
#include "solver/failure.hpp"
#include "solver/from_model.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace solver = pyqul::solver;

namespace {

// A tank of 3600 ft2 (level 5.5 ft) draining into junction J1, which takes 1 cfs; a reservoir
// at 200 ft can feed J1 through pipe P2, closed at first. `extra` adds sections.
std::string network(const std::string &extra) {
    return "[JUNCTIONS]\n J1 0 1\n[RESERVOIRS]\n R 200\n[TANKS]\n T1 100 5.5 0 20 67.70275002573076 0\n"
           "[PIPES]\n P1 T1 J1 100 12 100 0 Open\n P2 R J1 1000 6 100 0 Closed\n"
           "[OPTIONS]\n UNITS CFS\n[TIMES]\n DURATION 8:00\n" +
           extra;
}

struct Snapshot {
    std::int64_t t;
    double tank_head;
    solver::LinkStatus p2;
};

std::vector<Snapshot> run(const std::string &text) {
    const auto project = pyqul::model::parse_inp(text, "test");
    const solver::NetworkView net = solver::view_of(project);
    solver::Simulation simulation(net);
    std::vector<Snapshot> out;
    const std::size_t tank = net.tanks[0].node;
    simulation.run([&](std::int64_t t, const solver::HydraulicState &s, const solver::SolveOutcome &solved) {
        CHECK(solved.converged);
        out.push_back({t, s.head[tank], s.status[1]});
    });
    return out;
}

std::vector<std::int64_t> times_of(const std::vector<Snapshot> &run) {
    std::vector<std::int64_t> times;
    for (const auto &s : run)
        times.push_back(s.t);
    return times;
}

bool has_time(const std::vector<Snapshot> &run, std::int64_t t) {
    const auto times = times_of(run);
    return std::find(times.begin(), times.end(), t) != times.end();
}

} // namespace

TEST_CASE(hourly_steps_integrate_the_tank_exactly) {
    const auto r = run(network(""));
    // The tank loses one foot an hour (less the 1e-6 cfs of the closed pipe): it empties at
    // 5.5 h, which cuts a step, and then stays empty.
    CHECK_EQ(times_of(r), (std::vector<std::int64_t>{0, 3600, 7200, 10800, 14400, 18000, 19800, 21600, 25200, 28800}));
    CHECK(std::abs(r[1].tank_head - 104.5) < 1e-5);
    CHECK(std::abs(r[5].tank_head - 100.5) < 1e-5);
    CHECK(std::abs(r[6].tank_head - 100.0) < 1e-4);
    CHECK(std::abs(r.back().tank_head - 100.0) < 1e-4);
}

TEST_CASE(level_control_cuts_the_step_when_the_tank_reaches_its_level) {
    const auto r = run(network("[CONTROLS]\n LINK P2 OPEN IF NODE T1 BELOW 1\n LINK P2 CLOSED IF NODE T1 ABOVE 5\n"));
    REQUIRE(has_time(r, 16200));
    for (const auto &s : r) {
        CHECK(s.t <= 8 * 3600);
        CHECK(s.tank_head >= 100.0);
        if (s.t < 16200)
            CHECK_EQ(s.p2, solver::LinkStatus::Closed);
    }
    // Report times all come, whatever events cut steps between them.
    for (std::int64_t h = 0; h <= 8; ++h)
        CHECK(has_time(r, h * 3600));
}

TEST_CASE(time_controls_cut_steps_and_rules_act_at_rule_steps) {
    const auto timed = run(network("[CONTROLS]\n LINK P2 OPEN AT TIME 2:30\n"));
    REQUIRE(has_time(timed, 9000));
    CHECK_EQ(timed[3].p2, solver::LinkStatus::Open);
    // The same through a rule on the tank level: tested every 360 s, true at 2.5 h.
    const auto ruled = run(network("[RULES]\nRULE 1\nIF TANK T1 LEVEL BELOW 3\nTHEN PIPE P2 STATUS IS OPEN\n"));
    REQUIRE(has_time(ruled, 9000));
    CHECK_EQ(ruled[3].p2, solver::LinkStatus::Open);
    CHECK(std::abs(ruled[3].tank_head - 103.0) < 1e-5);
}

TEST_CASE(unusable_elements_are_refused_before_the_run) {
    const std::string head = "[JUNCTIONS]\n J1 0 1\n[RESERVOIRS]\n R 10\n";
    const std::pair<std::string, solver::FailureKind> cases[] = {
        {head + "[PUMPS]\n PU R J1 HEAD C\n[CURVES]\n C 0 100\n C 10 120\n", solver::FailureKind::BadPumpCurve},
        {head + "[PUMPS]\n PU R J1 HEAD C\n[CURVES]\n C 0 100\n C 10 80\n C 20 90\n", solver::FailureKind::BadPumpCurve},
        {head + "[PUMPS]\n PU R J1 SPEED 1\n", solver::FailureKind::NoPumpCurve},
        {head + "[PIPES]\n P R J1 100 0 100\n", solver::FailureKind::BadLink},
        {head + "[PIPES]\n P R J1 0 10 100\n", solver::FailureKind::BadLink},
    };
    for (const auto &[text, kind] : cases) {
        bool refused = false;
        try {
            solver::view_of(pyqul::model::parse_inp(text, "test"));
        } catch (const solver::Failure &failure) {
            refused = failure.kind() == kind;
        } catch (const std::exception &) {
            refused = true; // the model itself refused the element
        }
        CHECK(refused);
    }
}
