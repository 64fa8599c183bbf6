// project.hpp - one model: the network, its settings and its simulation results.
#pragma once

#include "model/network.hpp"
#include "model/settings.hpp"

namespace pyqul::model {

// Results of a simulation. No solver exists yet, so a project never has results and
// every result attribute reads 0; the solver will fill this object.
struct Results {
    bool available = false;

    bool operator==(const Results &) const = default;
};

// The model the engine works on. Loading a file or running a command file builds a
// new Project and swaps it in, so a failure leaves the previous one untouched.
struct Project {
    Network network;
    Settings settings;
    Results results;

    bool operator==(const Project &) const = default;
};

} // namespace pyqul::model
