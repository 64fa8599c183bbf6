// from_model.hpp - translates the network model into the solver's network view.
#pragma once

#include "solver/network_view.hpp"

#include <span>

namespace pyqul::model {
struct Project;
}

namespace pyqul::solver {

// The solver's view of `project`. `extra_minor_loss` holds, per link in model order (or empty),
// loss coefficients to add to each link's own minor loss. Throws Failure for unusable data.
NetworkView view_of(const model::Project &project, std::span<const double> extra_minor_loss = {});

} // namespace pyqul::solver
