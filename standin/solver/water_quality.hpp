// water_quality.hpp - the water-quality simulation over the hydraulic solutions: water carried
// along links in parcels, mixed at nodes and in tanks, changed by reactions and sources.
#pragma once

#include "solver/network_view.hpp"
#include "solver/parcels.hpp"
#include "solver/reactions.hpp"
#include "solver/results.hpp"
#include "solver/state.hpp"
#include "solver/tank_mixing.hpp"

#include <cstdint>
#include <vector>

namespace pyqul::solver {

// Follows the hydraulic solutions of one simulation in time order. Between two solutions it
// moves the water in quality steps with the flows of the earlier one, as EPANET does with the
// single-precision flows it stores; it stops at the end of the duration.
class WaterQuality {
public:
    explicit WaterQuality(const NetworkView &net);

    // Moves the water up to the time of a new solution, then takes its flows.
    void at_solution(std::int64_t seconds, const HydraulicState &s);

    // Writes node and link quality, in the model's units, into a stored step.
    void record(ResultStore &store, std::size_t step) const;

    // The most parcels held at once.
    std::size_t peak_parcels() const noexcept { return pool_.peak(); }

private:
    void take_flows(std::int64_t seconds, const HydraulicState &s);
    void sort_nodes();
    void transport(double dt);
    double node_inflow(std::size_t n, double dt, double &in_volume);
    double junction_quality(std::size_t n, double in_volume, double in_mass, double dt) const;
    double released_quality(std::size_t n, double out_volume, double dt);
    double at_node_end(std::size_t n, std::size_t k) const;

    // What held values of link k lack to be on the age clock: pumps, valves and pipes with a
    // check valve hold no water of their own, and what passes through them does not age, so
    // they hold plain ages.
    double unaged(std::size_t k) const noexcept { return age_ && net_.type[k] != LinkType::Pipe ? age_clock_ : 0.0; }

    std::size_t upstream(std::size_t k) const noexcept { return direction_[k] >= 0 ? net_.from[k] : net_.to[k]; }
    std::size_t downstream(std::size_t k) const noexcept { return direction_[k] >= 0 ? net_.to[k] : net_.from[k]; }

    const NetworkView &net_;
    double concentration_ = 1.0; // internal units per model unit
    double tolerance_ = 0.0;     // internal units
    // Water age is held as the age minus the time (hours): all water ages at the same rate, so
    // ageing is advancing this clock, and every held value stays put.
    bool age_ = false;
    double age_clock_ = 0.0;
    Reactions reactions_;
    ParcelPool pool_;
    std::vector<ParcelQueue> links_;
    std::vector<TankWater> tanks_;
    std::vector<double> quality_;          // per node, internal units

    // Links by node, each node's links in descending link order.
    std::vector<std::size_t> adjacent_start_;
    std::vector<std::size_t> adjacent_;

    // The hydraulic solution in force.
    bool started_ = false;
    std::int64_t time_ = 0;
    std::vector<double> flow_;            // per link, cfs, 0 when closed
    std::vector<std::int8_t> direction_;  // per link: +1, -1, 0 stagnant
    std::vector<double> demand_;          // per node, cfs
    std::vector<double> source_strength_; // per source, internal units, with its pattern factor
    std::vector<int> source_of_node_;     // per node: index into sources, -1 without
    std::vector<std::size_t> order_;      // nodes in flow order
};

} // namespace pyqul::solver
