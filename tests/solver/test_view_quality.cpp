// test_view_quality.cpp - the water-quality part of the solver's network view: layout and resolved defaults.
#include "harness.hpp"

#include "model/inp_reader.hpp"
#include "model/project.hpp"
#include "solver/from_model.hpp"

#include <cmath>
#include <tuple>
#include <string>
#include <vector>

namespace solver = pyqul::solver;

namespace {

// A tank listed before the junctions (the view puts junctions first), two pipes, a pump and two tanks.
std::string network(const std::string &extra) {
    // Each test appends its sections through `extra`. In the view's order, the nodes are J1 J2 T1
    // T2 R (indices 0 to 4) and the links are P1 P2 P3 PU (0 to 3). Pattern A is index 0 and B is
    // index 1, which the source checks below rely on.
    return "[TANKS]\n T1 100 5 0 20 50\n T2 100 5 0 20 50\n[JUNCTIONS]\n J1 0 1\n J2 0 1\n[RESERVOIRS]\n R 200\n"
           "[PIPES]\n P1 R J1 1000 12 100\n P2 J1 T1 1000 10 80\n P3 J2 T2 100 6 120\n"
           "[PUMPS]\n PU J1 J2 POWER 5\n[PATTERNS]\n A 1\n B 1 2\n" +
           extra;
}

// Parses under the name "test" and keeps only the quality part of the solver view.
solver::QualityView quality_of(const std::string &text) {
    return solver::view_of(pyqul::model::parse_inp(text, "test")).quality;
}

// The tolerance is absolute for |b| up to 1 and relative to |b| above that.
bool close(double a, double b) { return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b)); }

} // namespace

// The vector sizes come from the network: 5 nodes, 4 links (three pipes and the pump) and 2 tanks.
// The 360 s step is a tenth of a 3600 s hydraulic step, which is the rule checked in the last
// test.
TEST_CASE(quality_view_defaults_without_quality_data) {
    const solver::QualityView q = quality_of(network(""));
    CHECK(q.kind == solver::QualityKind::None);
    CHECK_EQ(q.tolerance, 0.01);
    CHECK(close(q.diffusivity, 1.3e-8));
    CHECK(q.bulk_order == 1.0 && q.wall_order == 1.0 && q.tank_order == 1.0 && q.limiting == 0.0);
    CHECK_EQ(q.step, std::int64_t{360});
    CHECK_EQ(q.initial, std::vector<double>(5, 0.0));
    CHECK_EQ(q.bulk, std::vector<double>(4, 0.0));
    CHECK_EQ(q.wall, std::vector<double>(4, 0.0));
    CHECK_EQ(q.tank_bulk, std::vector<double>(2, 0.0));
    CHECK(q.mixing == std::vector<solver::MixingModel>(2, solver::MixingModel::Mixed));
    CHECK_EQ(q.mixing_fraction, std::vector<double>(2, 1.0));
    CHECK(q.sources.empty());
}

TEST_CASE(quality_view_follows_the_solver_layout_and_resolves_defaults) {
    const solver::QualityView q = quality_of(network(
        "[QUALITY]\n T1 3\n J2 2\n R 1\n"
        "[SOURCES]\n T2 MASS 60 B\n J2 SETPOINT 0.5\n R 1.5\n"
        "[MIXING]\n T2 2COMP 0.4\n T1 FIFO\n"
        "[REACTIONS]\n ORDER BULK 2\n ORDER WALL 0\n ORDER TANK 1.5\n GLOBAL BULK -0.5\n GLOBAL WALL -0.2\n"
        " LIMITING POTENTIAL 4\n BULK P2 -1\n WALL P3 -0.7\n TANK T2 -0.1\n"
        "[OPTIONS]\n QUALITY TRACE T2\n TOLERANCE 0.05\n DIFFUSIVITY 2\n"
        "[TIMES]\n HYDRAULIC TIMESTEP 0:30\n QUALITY TIMESTEP 0:05\n"));
    // Solver nodes: J1 J2 T1 T2 R.
    CHECK(q.kind == solver::QualityKind::Trace);
    // T2 is node 3 in the order J1 J2 T1 T2 R, even though it comes second in the file.
    CHECK_EQ(q.trace_node, std::size_t{3});
    // Values follow that order: J2 gets 2, T1 gets 3, R gets 1, and J1 and T2 keep 0.
    CHECK_EQ(q.initial, (std::vector<double>{0.0, 2.0, 3.0, 0.0, 1.0}));
    CHECK_EQ(q.tolerance, 0.05);
    // A value of 2 is scaled by the 1.3e-8 default: 2 × 1.3e-8 = 2.6e-8.
    CHECK(close(q.diffusivity, 2.6e-8));
    CHECK(q.bulk_order == 2.0 && q.wall_order == 0.0 && q.tank_order == 1.5 && q.limiting == 4.0);
    // 0:05 is 300 s, which stays within the 0:30 hydraulic step.
    CHECK_EQ(q.step, std::int64_t{300});
    // P1 and P3 take the global bulk coefficient -0.5, P2 its own -1, and the pump gets 0.
    CHECK_EQ(q.bulk, (std::vector<double>{-0.5, -1.0, -0.5, 0.0}));
    CHECK_EQ(q.wall, (std::vector<double>{-0.2, -0.2, -0.7, 0.0}));
    // Per tank in view order: T1 falls back to the global bulk coefficient -0.5, and T2 uses its
    // own -0.1.
    CHECK_EQ(q.tank_bulk, (std::vector<double>{-0.5, -0.1}));
    // Tank order wins over file order, so T1's FIFO comes before T2's 2COMP. The fraction stays
    // 1.0 unless it is given.
    CHECK(q.mixing == (std::vector<solver::MixingModel>{solver::MixingModel::Fifo,
                                                        solver::MixingModel::TwoCompartment}));
    CHECK_EQ(q.mixing_fraction, (std::vector<double>{1.0, 0.4}));
    // Sources come in solver node order (J2, T2, R), not file order. A source without a pattern
    // gets -1, and one without a kind word counts as Concentration.
    REQUIRE(q.sources.size() == 3);
    const auto &[j2, t2, r] = std::tie(q.sources[0], q.sources[1], q.sources[2]);
    CHECK(j2.node == 1 && j2.kind == solver::SourceKind::Setpoint && j2.strength == 0.5 && j2.pattern == -1);
    CHECK(t2.node == 3 && t2.kind == solver::SourceKind::Mass && t2.strength == 60.0 && t2.pattern == 1);
    CHECK(r.node == 4 && r.kind == solver::SourceKind::Concentration && r.strength == 1.5 && r.pattern == -1);
}

TEST_CASE(quality_view_wall_coefficients_follow_the_roughness_correlation_of_each_formula) {
    // P1: roughness 100 diameter 12, P2: 80 and 10, P3 has its own wall coefficient.
    const std::string reactions = "[REACTIONS]\n ROUGHNESS CORRELATION 2\n GLOBAL WALL -9\n WALL P3 -0.7\n";
    const auto hw = quality_of(network(reactions)).wall;
    // Roughness correlation 2 overrides GLOBAL WALL -9 for every pipe, so P1 = 2/100 and P2 =
    // 2/80. P3's own coefficient still stands, and the pump stays 0.
    CHECK(close(hw[0], 2.0 / 100.0) && close(hw[1], 2.0 / 80.0) && hw[2] == -0.7 && hw[3] == 0.0);
    // Darcy-Weisbach: roughness over diameter in the file's units (US: millifeet over inches).
    const auto dw = quality_of(network(reactions + "[OPTIONS]\n HEADLOSS D-W\n")).wall;
    // P1 gives 2/|ln(100/12)|, and P2 gives 2/|ln(80/10)| = 2/|ln 8|.
    CHECK(close(dw[0], 2.0 / std::abs(std::log(100.0 / 12.0))) && close(dw[1], 2.0 / std::abs(std::log(8.0))));
    CHECK(dw[2] == -0.7);
    const auto cm = quality_of(network(reactions + "[OPTIONS]\n HEADLOSS C-M\n")).wall;
    // The factor times roughness: 2 × 100 = 200 and 2 × 80 = 160.
    CHECK(close(cm[0], 200.0) && close(cm[1], 160.0) && cm[2] == -0.7);
}

TEST_CASE(quality_view_reads_diffusivity_steps_and_constituents_as_epanet_does) {
    struct Case {
        const char *options;
        double diffusivity; // ft^2/s
    };
    const Case cases[] = {
        {"DIFFUSIVITY 0", 0.0},
        {"DIFFUSIVITY 1e-5", 1e-5},                        // small values are absolute, ft^2/s
        {"UNITS LPS\n DIFFUSIVITY 1e-5", 1e-5 / 0.09290304}, // and m^2/s in SI units
        {"UNITS LPS\n DIFFUSIVITY 3", 3.9e-8},
    };
    for (const auto &c : cases)
        CHECK(close(quality_of(network(std::string("[OPTIONS]\n ") + c.options + "\n")).diffusivity, c.diffusivity));
    // A quality step beyond the hydraulic step is held to it; none given is a tenth of it.
    CHECK_EQ(quality_of(network("[TIMES]\n HYDRAULIC TIMESTEP 0:10\n QUALITY TIMESTEP 1:00\n")).step, std::int64_t{600});
    // With no quality step given, it becomes 600 / 10 = 60 s.
    CHECK_EQ(quality_of(network("[TIMES]\n HYDRAULIC TIMESTEP 0:10\n")).step, std::int64_t{60});
    CHECK(quality_of(network("[OPTIONS]\n QUALITY Chlorine mg/L\n")).kind == solver::QualityKind::Chemical);
    CHECK(quality_of(network("[OPTIONS]\n QUALITY AGE\n")).kind == solver::QualityKind::Age);
}
