// quality_from_model.hpp - the water-quality part of the solver's network view, read from the model.
#pragma once

#include "solver/network_view.hpp"

namespace pyqul::model {
struct Project;
}

namespace pyqul::solver {

// The quality view of `project`, laid out as `view` lays out its nodes, links, tanks and patterns
// (those, its units and its times must be filled). Defaults resolved, values in the model's units.
QualityView quality_view_of(const model::Project &project, const NetworkView &view);

} // namespace pyqul::solver
