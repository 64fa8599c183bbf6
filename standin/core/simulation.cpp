// simulation.cpp - the simulation entry of a build that carries no hydraulic solver.
#include "core/simulation.hpp"

#include "core/status.hpp"

namespace pyqul::standin {

// This build has no solver: the results stay as they are and the run reports NoSolver.
int run_simulation(Engine &) { return code(Status::NoSolver); }

} // namespace pyqul::standin
