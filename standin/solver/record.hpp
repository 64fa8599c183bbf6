// record.hpp - writes one hydraulic solution into the result store, in the model's units and element order.
#pragma once

#include "solver/network_view.hpp"
#include "solver/results.hpp"
#include "solver/state.hpp"

#include <cstdint>

namespace pyqul::solver {

// Appends the solution at `seconds` to `store`.
void record_solution(const NetworkView &net, const HydraulicState &s, std::int64_t seconds, ResultStore &store);

// Power (kW) drawn by the pump of link k in state s.
double pump_power(const NetworkView &net, const HydraulicState &s, std::size_t k);

} // namespace pyqul::solver
