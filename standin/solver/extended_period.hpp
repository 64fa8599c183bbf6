// extended_period.hpp - the simulation over time: demands and patterns, controls, rules, tanks and time steps.
#pragma once

#include "solver/gga.hpp"
#include "solver/network_view.hpp"
#include "solver/state.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace pyqul::solver {

// How a simulation ended.
struct RunOutcome {
    bool unbalanced = false;            // some solution did not converge
    std::int64_t first_unbalanced = -1; // time of the first one
    bool halted = false;                // the run stopped there (UNBALANCED STOP)
    long total_trials = 0;
    std::size_t solutions = 0;
    std::int64_t first_cut_off = -1; // time of the first solution with junctions cut off
    std::size_t cut_off_junction = 0; // the first of them then
    std::vector<std::size_t> unstable_links; // links switching in solutions not converged within TRIALS
};

// The number of solutions of a run without events between hydraulic steps, for reserving storage.
std::size_t expected_steps(const NetworkView &net);

// One simulation of one network: no state outside the object, so several can run at once.
class Simulation {
public:
    using Observer = std::function<void(std::int64_t seconds, const HydraulicState &, const SolveOutcome &)>;

    explicit Simulation(const NetworkView &net);

    // Runs from time 0 over the duration; `observe` sees every solution. Throws Failure.
    RunOutcome run(const Observer &observe);

    const HydraulicState &state() const noexcept { return state_; }

private:
    void initialise();
    void set_demands(std::int64_t t);
    std::int64_t next_step(std::int64_t t, std::int64_t report_time);
    void limit_step_by_tanks(std::int64_t &dt) const;
    void advance_tanks(std::int64_t dt);
    std::int64_t step_with_rules(std::int64_t t, std::int64_t dt);
    bool closed_links_changed();

    const NetworkView &net_;
    HydraulicState state_;
    GgaSolver solver_;
    std::vector<bool> closed_; // closed links at the last connectivity search
};

} // namespace pyqul::solver
