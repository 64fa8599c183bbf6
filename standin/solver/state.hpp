// state.hpp - the changing hydraulic state of a network: heads, flows, statuses, demands, tank volumes.
#pragma once

#include "solver/network_view.hpp"

#include <vector>

namespace pyqul::solver {

struct HydraulicState {
    std::vector<double> head;          // per node
    std::vector<double> flow;          // per link
    std::vector<LinkStatus> status;    // per link
    std::vector<double> setting;       // per link: pump speed, valve setting, or missing
    std::vector<double> full_demand;   // per junction: demand asked for
    std::vector<double> demand_flow;   // per junction: demand delivered
    std::vector<double> emitter_flow;  // per junction
    std::vector<double> leak_area_flow;      // per junction: leakage through the pipes' fixed area
    std::vector<double> leak_expansion_flow; // per junction: leakage through the area that widens with pressure
    std::vector<double> node_demand;   // per node: junction outflow, net inflow of tanks and reservoirs
    std::vector<double> tank_volume;   // per tank
    double system_demand = 0.0;        // sum of the positive demands asked for

    explicit HydraulicState(const NetworkView &net)
        : head(net.nodes, 0.0), flow(net.links, 0.0), status(net.links, LinkStatus::Open), setting(net.links, missing),
          full_demand(net.junctions, 0.0), demand_flow(net.junctions, 0.0), emitter_flow(net.junctions, 0.0),
          leak_area_flow(net.junctions, 0.0), leak_expansion_flow(net.junctions, 0.0),
          node_demand(net.nodes, 0.0), tank_volume(net.tanks.size(), 0.0) {}
};

} // namespace pyqul::solver
