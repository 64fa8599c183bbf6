// from_model.hpp - translates the network model into the solver's network view.
#pragma once

#include "solver/network_view.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace pyqul::model {
struct Project;
class Network;
}

namespace pyqul::solver {

// The solver's view of `project`. `extra_minor_loss` holds, per link in model order (or empty),
// loss coefficients to add to each link's own minor loss. Throws Failure for unusable data.
NetworkView view_of(const model::Project &project, std::span<const double> extra_minor_loss = {});

// The index of pattern `id` in the view's patterns, -1 for none or an unknown one.
int pattern_index(const model::Network &network, const std::string &id);

// A sub-step of the hydraulic step (rules, water quality): the one given, or a tenth of the
// hydraulic step when none is given, held between 1 s and the hydraulic step.
std::int64_t step_within(std::int64_t given, std::int64_t hydraulic_step);

} // namespace pyqul::solver
