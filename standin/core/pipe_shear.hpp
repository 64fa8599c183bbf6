// pipe_shear.hpp - the wall shear stress of a pipe of the model, by the utility module's computation.
#pragma once

#include <string_view>

#include "core/status.hpp"
#include "model/project.hpp"

namespace pyqul::standin {

// Stress (Pa) and its derivative (Pa per velocity unit of the model).
struct PipeShear {
    float s = 0.0f;
    float ds = 0.0f;
};

// The wall shear stress of pipe `id` at velocity magnitude `v` (the model's velocity unit),
// from its diameter and roughness: a Hazen-Williams coefficient above 50 under the H-W formula,
// a sand roughness of at most 50 mm under D-W. Writes `shear` and returns Ok; UnknownLink for
// no such pipe, NoShearLaw under C-M or for a roughness that fits neither law (shear untouched).
int pipe_shear(const model::Project &project, std::string_view id, float v, PipeShear &shear);

} // namespace pyqul::standin
