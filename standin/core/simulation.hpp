// simulation.hpp - runs the simulation of the engine's model and keeps its results in the project.
#pragma once

namespace pyqul::standin {

class Engine;

// Runs the hydraulic simulation of the loaded model over its duration and stores the results
// in the project (replacing earlier ones). Returns 0, or the engine status of the failure,
// whose message becomes the engine's last error message.
int run_simulation(Engine &engine);

} // namespace pyqul::standin
