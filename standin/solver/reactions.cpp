// reactions.cpp - how a chemical's concentration changes inside pipes and tanks over a time
// step: bulk and wall reactions.
#include "solver/reactions.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyqul::solver {

namespace {

constexpr double seconds_per_day = 86400.0;

// Converts a bulk coefficient per day, in the file's mass per litre, to per second in mass per
// cubic foot; a Michaelis-Menten (negative) order converts as order 0.
double internal_bulk(double kb, double order) {
    // Converts from per day to per second and from mass per litre to mass per cubic foot. A rate
    // kb c^n becomes kb 28.317^(1-n) C^n in per-cubic-foot concentration C. So first order keeps
    // kb unchanged, second order divides it by 28.317, and zero order multiplies it by 28.317.
    return kb / seconds_per_day * std::pow(litres_per_cubic_foot, 1.0 - std::max(order, 0.0));
}

// Zero counts as negative here, so a zero argument gives -1.
double sign_of(double x) noexcept { return x > 0.0 ? 1.0 : -1.0; }

} // namespace

double bulk_rate(double c, double kb, double order, double limiting) noexcept {
    if (kb == 0.0)
        return 0.0;
    double f;
    if (order == 0.0) {
        f = 1.0;
    } else if (order < 0.0) {
        double den = limiting + sign_of(kb) * c;
        if (std::abs(den) < 1e-6)
            den = den < 0.0 ? -1e-6 : 1e-6;
        f = c / den;
    } else {
        // With a limiting potential, decay (kb < 0) uses c - limiting and growth uses limiting -
        // c, floored at 0. For example, with limiting 2, c 3 and kb < 0, c1 = 1.
        const double c1 = limiting == 0.0 ? c : std::max(0.0, sign_of(kb) * (limiting - c));
        if (order == 1.0)
            f = c1;
        else if (order == 2.0)
            f = c1 * c;
        else
            f = c1 * std::pow(std::max(0.0, c), order - 1.0);
        // Negative results, such as from a negative c, give no reaction rather than a reversed
        // one.
        f = std::max(f, 0.0);
    }
    return kb * f;
}

double mass_transfer(double q, double d, double l, double diffusivity, double viscosity) noexcept {
    // Reynolds number of the flow (4|q| / (pi d nu)), then the Schmidt number nu / D. A Sherwood
    // number chosen by flow regime turns them into kf = Sh D / d.
    const double re = 4.0 * std::abs(q) / (std::numbers::pi * d * viscosity);
    const double sc = viscosity / diffusivity;
    double sh;
    // Near-stagnant flow (Re < 1) uses Sh = 2, Re of 2300 or more uses the turbulent correlation,
    // and the range between uses the laminar one built on y below.
    if (re < 1.0) {
        sh = 2.0;
    } else if (re >= 2300.0) {
        sh = 0.0149 * std::pow(re, 0.88) * std::pow(sc, 0.333);
    } else {
        const double y = d / l * re * sc;
        sh = 3.65 + 0.0668 * y / (1.0 + 0.04 * std::pow(y, 0.667));
    }
    return sh * diffusivity / d;
}

Reactions::Reactions(const NetworkView &net) : net_(net) {
    const QualityView &q = net.quality;
    age_ = q.kind == QualityKind::Age;
    bulk_order_ = q.bulk_order;
    tank_order_ = q.tank_order;
    // Only the limiting potential needs the concentration conversion here; the orders are
    // unitless.
    limiting_ = q.limiting * litres_per_cubic_foot;
    wall_zero_order_ = q.wall_order == 0.0;
    // Other kinds leave bulk_, wall_ and tank_bulk_ empty. follow_flows tests wall_.empty() and
    // react returns on !active_ or age_, so neither indexes them.
    if (q.kind != QualityKind::Chemical) {
        active_ = age_;
        return;
    }
    bulk_.assign(net.links, 0.0);
    wall_.assign(net.links, 0.0);
    wall_term_.assign(net.links, 0.0);
    const double length = net.units.length; // file length unit per foot
    for (std::size_t k = 0; k < net.links; ++k) {
        if (net.type[k] != LinkType::Pipe)
            continue;
        bulk_[k] = internal_bulk(q.bulk[k], bulk_order_);
        // Zero order converts mass per area per day: the per-unit-length factor is squared. First
        // order converts length per day to ft/s by dividing by the per-foot factor.
        wall_[k] = wall_zero_order_ ? q.wall[k] / seconds_per_day * length * length : q.wall[k] / seconds_per_day / length;
        active_ |= bulk_[k] != 0.0 || wall_[k] != 0.0;
    }
    tank_bulk_.resize(net.tanks.size());
    for (std::size_t t = 0; t < net.tanks.size(); ++t) {
        tank_bulk_[t] = internal_bulk(q.tank_bulk[t], tank_order_);
        active_ |= tank_bulk_[t] != 0.0;
    }
}

void Reactions::follow_flows(std::span<const double> flow) {
    if (age_ || wall_.empty())
        return;
    const double dm = net_.quality.diffusivity;
    const double nu = net_.options.viscosity;
    for (std::size_t k = 0; k < net_.links; ++k) {
        const double kw = wall_[k];
        if (kw == 0.0)
            continue;
        const double d = net_.diameter[k];
        // A diffusivity of 0 gives no mass-transfer coefficient, and so no transfer limit.
        const double kf = dm > 0.0 ? mass_transfer(flow[k], d, net_.length[k], dm, nu) : 0.0;
        if (wall_zero_order_)
            wall_term_[k] = kf;
        else
            wall_term_[k] = dm > 0.0 ? 4.0 / d * kw * kf / (kf + std::abs(kw)) : 4.0 / d * kw;
    }
}

double Reactions::pipe_rate(std::size_t k, double c) const noexcept {
    // wall_term_ is only as current as the last follow_flows call; before any call it is 0, so
    // first-order wall reaction has no effect.
    double rate = bulk_rate(c, bulk_[k], bulk_order_, limiting_);
    const double kw = wall_[k];
    if (kw == 0.0)
        return rate;
    if (!wall_zero_order_)
        return rate + wall_term_[k] * c;
    // Zero order: the wall's own flux, unless mass transfer to the wall limits it.
    const double kf = wall_term_[k];
    // Example: kw = -0.001, kf = 0.01 and c = 0.05 give |c kf| = 0.0005 < 0.001, so the flux is
    // -0.0005, limited by transfer.
    const double flux = kf > 0.0 && std::abs(c * kf) < std::abs(kw) ? sign_of(kw) * c * kf : kw;
    return rate + 4.0 / net_.diameter[k] * flux;
}

void Reactions::react(ParcelPool &pool, std::span<const ParcelQueue> links, std::span<const TankWater> tanks,
                      double dt) const {
    // Age is advanced elsewhere, so an active age run also stops here.
    if (!active_ || age_)
        return;
    for (std::size_t k = 0; k < net_.links; ++k) {
        if (bulk_[k] == 0.0 && wall_[k] == 0.0)
            continue;
        // Walks each link's parcel list from front through next until -1.
        for (std::int32_t i = links[k].front; i >= 0; i = pool[i].next) {
            double &c = pool[i].quality;
            // One explicit Euler step over dt, clipped so that decay never leaves a negative
            // concentration.
            c = std::max(0.0, c + pipe_rate(k, c) * dt);
        }
    }
    for (std::size_t t = 0; t < tanks.size(); ++t) {
        if (tank_bulk_[t] == 0.0)
            continue;
        for (std::int32_t i = tanks[t].parcels.front; i >= 0; i = pool[i].next) {
            double &c = pool[i].quality;
            // Tanks have bulk reactions only, with the tank order and no wall term.
            c = std::max(0.0, c + bulk_rate(c, tank_bulk_[t], tank_order_, limiting_) * dt);
        }
    }
}

} // namespace pyqul::solver
