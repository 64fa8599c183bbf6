// tank_mixing.cpp - how a tank's water mixes with what flows in over a time step, for each mixing model.
#include "solver/tank_mixing.hpp"

#include <algorithm>

namespace pyqul::solver {

namespace {

// Complete mixing; the volume stays within [0, full].
double mix_completely(ParcelPool &pool, TankWater &tank, const TankExchange &x) {
    auto &water = pool[tank.parcels.front];
    if (water.volume + x.in_volume > 0.0)
        water.quality = (water.quality * water.volume + x.in_mass) / (water.volume + x.in_volume);
    water.volume = std::clamp(water.volume + x.in_volume - x.out_volume, 0.0, tank.max_volume);
    return water.quality;
}

// Two compartments: inflow mixes into the mixing zone; once it is full, the surplus moves on to
// the stagnant zone, and while the tank drains the stagnant zone refills the mixing zone.
double mix_two_compartments(ParcelPool &pool, TankWater &tank, const TankExchange &x) {
    auto &stagnant = pool[tank.parcels.front];
    auto &mixing = pool[tank.parcels.back];
    const double net = x.in_volume - x.out_volume;
    const double capacity = tank.mixing_zone;
    if (net > 0.0) {
        const double moved = std::max(0.0, mixing.volume + net - capacity);
        if (mixing.volume + x.in_volume > 0.0)
            mixing.quality = (mixing.quality * mixing.volume + x.in_mass) / (mixing.volume + x.in_volume);
        if (moved > 0.0) {
            stagnant.quality = (stagnant.quality * stagnant.volume + mixing.quality * moved) / (stagnant.volume + moved);
            mixing.volume = capacity;
            stagnant.volume = std::min(stagnant.volume + moved, tank.max_volume - capacity);
            return mixing.quality;
        }
    } else {
        const double moved = std::min(stagnant.volume, -net);
        const double volume = mixing.volume + x.in_volume + moved;
        if (volume > 0.0)
            mixing.quality =
                (mixing.quality * mixing.volume + x.in_mass + stagnant.quality * moved) / volume;
        if (moved > 0.0) {
            stagnant.volume -= moved;
            mixing.volume = capacity + moved + net;
            return mixing.quality;
        }
    }
    mixing.volume = std::clamp(mixing.volume + net, 0.0, capacity);
    if (mixing.volume < capacity)
        stagnant.volume = 0.0;
    return mixing.quality;
}

// Volume of water a tank holds.
double held(const ParcelPool &pool, const TankWater &tank) { return pool.contents(tank.parcels).volume; }

// Plug flow: inflow enters at the back, outflow leaves from the front.
double mix_first_in_first_out(ParcelPool &pool, TankWater &tank, const TankExchange &x, double tolerance,
                              double previous) {
    const double before = held(pool, tank);
    if (x.in_volume > 0.0)
        pool.add(tank.parcels, x.in_volume, x.in_mass / x.in_volume, tolerance);
    // A full tank passes on what flows in.
    const double excess = before + x.in_volume - x.out_volume - tank.max_volume;
    const Withdrawal out = pool.take_front(tank.parcels, x.out_volume + std::max(0.0, excess));
    if (out.volume > 0.0)
        return out.mass / out.volume;
    return tank.parcels.empty() ? previous : pool[tank.parcels.front].quality;
}

// Stacked: the net inflow piles up at the back and the net outflow leaves from there.
double mix_last_in_first_out(ParcelPool &pool, TankWater &tank, const TankExchange &x, double tolerance,
                             double previous) {
    const double net = x.in_volume - x.out_volume;
    if (net > 0.0) {
        const double before = held(pool, tank);
        pool.add(tank.parcels, net, x.in_mass / x.in_volume, tolerance);
        // A full tank loses its oldest water.
        if (const double excess = before + net - tank.max_volume; excess > 0.0)
            pool.take_front(tank.parcels, excess);
        return tank.parcels.empty() ? previous : pool[tank.parcels.back].quality;
    }
    const Withdrawal out = pool.take_back(tank.parcels, -net);
    if (out.volume + x.in_volume > 0.0)
        return (out.mass + x.in_mass) / (out.volume + x.in_volume);
    return tank.parcels.empty() ? previous : pool[tank.parcels.back].quality;
}

} // namespace

void fill_tank(ParcelPool &pool, TankWater &tank, double volume, double quality, double fraction) {
    if (tank.model == MixingModel::TwoCompartment) {
        tank.mixing_zone = fraction * tank.max_volume;
        pool.push_back(tank.parcels, std::max(0.0, volume - tank.mixing_zone), quality);
        pool.push_back(tank.parcels, std::min(volume, tank.mixing_zone), quality);
    } else {
        pool.push_back(tank.parcels, volume, quality);
    }
}

double mix_tank(ParcelPool &pool, TankWater &tank, const TankExchange &x, double tolerance, double previous) {
    switch (tank.model) {
    case MixingModel::Mixed: return mix_completely(pool, tank, x);
    case MixingModel::TwoCompartment: return mix_two_compartments(pool, tank, x);
    case MixingModel::Fifo: return mix_first_in_first_out(pool, tank, x, tolerance, previous);
    case MixingModel::Lifo: return mix_last_in_first_out(pool, tank, x, tolerance, previous);
    }
    return previous;
}

} // namespace pyqul::solver
