// controls.hpp - simple controls on time and tank levels, and rule-based controls.
#pragma once

#include "solver/network_view.hpp"
#include "solver/state.hpp"

#include <cstdint>

namespace pyqul::solver {

// Applies the simple controls on time, clock time and tank or reservoir levels at time t
// (seconds). Junction-pressure controls act inside the solution instead.
void apply_controls(const NetworkView &net, HydraulicState &s, std::int64_t t);

// Shortens step dt (seconds) to the next time a simple control would change a link.
void limit_step_by_controls(const NetworkView &net, const HydraulicState &s, std::int64_t t, std::int64_t &dt);

// Evaluates the rules at time t, at the end of a sub-step of length dt, and takes their
// actions. True when some link changed.
bool apply_rules(const NetworkView &net, HydraulicState &s, std::int64_t t, std::int64_t dt);

} // namespace pyqul::solver
