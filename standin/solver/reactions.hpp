// reactions.hpp - how a chemical's concentration changes inside pipes and tanks over a time
// step: bulk and wall reactions.
#pragma once

#include "solver/network_view.hpp"
#include "solver/parcels.hpp"
#include "solver/tank_mixing.hpp"

#include <span>
#include <vector>

namespace pyqul::solver {

// Concentrations are in mass per cubic foot (the file's mass per litre x 28.317), times in seconds.
inline constexpr double litres_per_cubic_foot = 28.317;

// Rate of a bulk reaction at concentration c: kb (per second, in mass per cubic foot to the power
// 1 - order) times the reaction's function of c; `limiting` 0 for none.
double bulk_rate(double c, double kb, double order, double limiting) noexcept;

// Mass-transfer coefficient (ft/s) between the water and the wall of a pipe of diameter d and
// length l carrying flow q; diffusivity in ft^2/s, viscosity in ft^2/s.
double mass_transfer(double q, double d, double l, double diffusivity, double viscosity) noexcept;

// The reactions of one simulation, with every coefficient in internal units.
class Reactions {
public:
    explicit Reactions(const NetworkView &net);

    // True when anything can change quality inside pipes or tanks: reactions, or ageing.
    bool active() const noexcept { return active_; }

    // Recomputes the wall reaction terms for the flows of a new hydraulic step (cfs per link).
    void follow_flows(std::span<const double> flow);

    // Reacts the water of every pipe and tank over dt seconds. (Water ages by the clock of the
    // quality simulation instead, see WaterQuality.)
    void react(ParcelPool &pool, std::span<const ParcelQueue> links, std::span<const TankWater> tanks, double dt) const;

private:
    double pipe_rate(std::size_t k, double c) const noexcept;

    const NetworkView &net_;
    bool age_ = false;
    bool active_ = false;
    double bulk_order_ = 1.0, tank_order_ = 1.0, limiting_ = 0.0;
    bool wall_zero_order_ = false;
    std::vector<double> bulk_;      // per link, per second
    std::vector<double> wall_;      // per link: ft/s (first order) or mass/ft^2/s (zero order)
    std::vector<double> wall_term_; // per link: rate per concentration (first order), or the
                                    // mass-transfer coefficient (zero order), for the present flows
    std::vector<double> tank_bulk_; // per tank, per second
};

} // namespace pyqul::solver
