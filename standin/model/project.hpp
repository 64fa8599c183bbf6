// project.hpp - one model: the network, its settings and its simulation results.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "model/network.hpp"
#include "model/settings.hpp"
#include "solver/results.hpp"

namespace pyqul::model {

// Results of the last simulation of the model; until one has run, every result attribute reads 0.
struct Results {
    bool available = false;
    solver::ResultStore store;
    // The stored step that the readers of present values answer from, as loaded by position;
    // none loaded: the last step.
    std::optional<std::size_t> loaded;
    // What the water-quality results hold: a chemical's name, AGE or TRACE; empty when the
    // simulation computed no water quality.
    std::string quality;
    std::size_t quality_parcels = 0; // the most water parcels held at once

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
