// connectivity.cpp - finds junctions with demand that no tank or reservoir reaches through open links.
#include "solver/connectivity.hpp"

namespace pyqul::solver {

std::vector<std::size_t> cut_off_junctions(const NetworkView &net, const HydraulicState &s) {
    // Adjacency of the open links, built per call: the statuses change from step to step.
    std::vector<std::size_t> start(net.nodes + 1, 0), next;
    for (std::size_t k = 0; k < net.links; ++k)
        if (!is_closed(s.status[k])) {
            ++start[net.from[k] + 1];
            ++start[net.to[k] + 1];
        }
    for (std::size_t n = 0; n < net.nodes; ++n)
        start[n + 1] += start[n];
    next.resize(start[net.nodes]);
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < net.links; ++k)
        if (!is_closed(s.status[k])) {
            next[fill[net.from[k]]++] = net.to[k];
            next[fill[net.to[k]]++] = net.from[k];
        }
    std::vector<bool> reached(net.nodes, false);
    std::vector<std::size_t> stack;
    for (std::size_t n = net.junctions; n < net.nodes; ++n) {
        reached[n] = true;
        stack.push_back(n);
    }
    while (!stack.empty()) {
        const std::size_t n = stack.back();
        stack.pop_back();
        for (std::size_t e = start[n]; e < start[n + 1]; ++e)
            if (!reached[next[e]]) {
                reached[next[e]] = true;
                stack.push_back(next[e]);
            }
    }
    std::vector<std::size_t> cut_off;
    for (std::size_t i = 0; i < net.junctions; ++i)
        if (!reached[i] && s.demand_flow[i] != 0.0)
            cut_off.push_back(i);
    return cut_off;
}

} // namespace pyqul::solver
