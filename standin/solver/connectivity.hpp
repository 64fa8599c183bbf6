// connectivity.hpp - finds junctions with demand that no tank or reservoir reaches through open links.
#pragma once

#include "solver/network_view.hpp"
#include "solver/state.hpp"

#include <cstddef>
#include <vector>

namespace pyqul::solver {

// The junctions with a demand that no fixed-head node reaches through links that are not
// closed, in junction order. Their heads are meaningless: the solution ties them to the rest of
// the network through the 1e-8 conductances of closed links only.
std::vector<std::size_t> cut_off_junctions(const NetworkView &net, const HydraulicState &s);

} // namespace pyqul::solver
