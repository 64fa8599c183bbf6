// tank_mixing.hpp - how a tank's water mixes with what flows in over a time step, for each mixing model.
#pragma once

#include "solver/parcels.hpp"
#include "solver/quality_view.hpp"

namespace pyqul::solver {

// A tank as the quality simulation holds it. A two-compartment tank always has exactly two
// parcels: the stagnant zone at the front, the mixing zone at the back; a mixed tank one.
struct TankWater {
    ParcelQueue parcels;
    MixingModel model = MixingModel::Mixed;
    double max_volume = 0.0;
    double mixing_zone = 0.0; // two compartments: capacity of the mixing zone
};

// What entered and left a tank over a step: volumes and the mass that came in.
struct TankExchange {
    double in_volume = 0.0;
    double in_mass = 0.0;
    double out_volume = 0.0;
};

// Fills a tank's parcels for its initial volume and quality.
void fill_tank(ParcelPool &pool, TankWater &tank, double volume, double quality, double fraction);

// Mixes a step's exchange into the tank; returns the tank's quality (the water it releases).
// `previous` is its quality before the step, kept when the model has nothing to say.
double mix_tank(ParcelPool &pool, TankWater &tank, const TankExchange &x, double tolerance, double previous);

} // namespace pyqul::solver
