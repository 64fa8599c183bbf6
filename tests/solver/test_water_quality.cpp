// test_water_quality.cpp - parcel queues, tank mixing and reaction rates of the water-quality simulation.
#include "harness.hpp"

#include "solver/parcels.hpp"
#include "solver/reactions.hpp"
#include "solver/tank_mixing.hpp"

#include <cmath>
#include <vector>

using namespace pyqul::solver;

namespace {

bool near(double a, double b, double tol = 1e-12) { return std::abs(a - b) <= tol * std::max(1.0, std::abs(b)); }

// (volume, quality) of every parcel, front first.
std::vector<std::pair<double, double>> parcels_of(const ParcelPool &pool, const ParcelQueue &q) {
    std::vector<std::pair<double, double>> out;
    for (std::int32_t i = q.front; i >= 0; i = pool[i].next)
        out.emplace_back(pool[i].volume, pool[i].quality);
    return out;
}

} // namespace

TEST_CASE(parcels_merge_within_tolerance_and_leave_oldest_first) {
    ParcelPool pool;
    ParcelQueue q;
    pool.add(q, 2.0, 1.0, 0.1);
    pool.add(q, 2.0, 1.05, 0.1); // joins: volume-weighted mean
    pool.add(q, 1.0, 3.0, 0.1);  // a new parcel
    pool.add(q, 0.0, 9.0, 0.1);  // nothing
    using P = std::vector<std::pair<double, double>>;
    CHECK(parcels_of(pool, q) == (P{{4.0, 1.025}, {1.0, 3.0}}));

    const Withdrawal w = pool.take_front(q, 4.5);
    CHECK(near(w.volume, 4.5));
    CHECK(near(w.mass, 4.0 * 1.025 + 0.5 * 3.0));
    CHECK(parcels_of(pool, q) == (P{{0.5, 3.0}}));
    // Asking for more than is held takes what there is.
    const Withdrawal rest = pool.take_front(q, 10.0);
    CHECK(near(rest.volume, 0.5));
    CHECK(q.empty());
    CHECK_EQ(pool.in_use(), std::size_t{0});
    CHECK_EQ(pool.peak(), std::size_t{2});
}

TEST_CASE(parcels_reverse_and_leave_from_the_back) {
    ParcelPool pool;
    ParcelQueue q;
    for (int i = 1; i <= 4; ++i)
        pool.push_back(q, 1.0, i);
    pool.reverse(q);
    using P = std::vector<std::pair<double, double>>;
    CHECK(parcels_of(pool, q) == (P{{1, 4}, {1, 3}, {1, 2}, {1, 1}}));
    const Withdrawal w = pool.take_back(q, 1.5); // the newest now: quality 1, then half of 2
    CHECK(near(w.mass, 1.0 + 0.5 * 2.0));
    CHECK(parcels_of(pool, q) == (P{{1, 4}, {1, 3}, {0.5, 2}}));
    pool.add(q, 1.0, 7.0, 0.0);
    CHECK(near(pool[q.back].quality, 7.0));
    CHECK(near(pool[pool[q.back].prev].quality, 2.0));
    pool.clear(q);
    CHECK(q.empty());
    CHECK_EQ(pool.in_use(), std::size_t{0});
    // Freed parcels are used again before the pool grows.
    pool.push_back(q, 1.0, 1.0);
    CHECK_EQ(pool.peak(), std::size_t{4});
}

TEST_CASE(tank_mixing_keeps_mass_for_every_model) {
    // Fill a tank from 50 to 80 with water of quality 2, then drain it to 20 with a trickle of
    // quality 4: what is held plus what left equals what was there plus what came in.
    for (const MixingModel model :
         {MixingModel::Mixed, MixingModel::TwoCompartment, MixingModel::Fifo, MixingModel::Lifo}) {
        ParcelPool pool;
        TankWater tank{{}, model, 100.0, 0.0};
        fill_tank(pool, tank, 50.0, 1.0, 0.4);
        double released = 0.0, c = 1.0;
        for (int i = 0; i < 10; ++i) {
            const TankExchange x{5.0, 10.0, 2.0};
            c = mix_tank(pool, tank, x, 0.01, c);
            released += c * x.out_volume;
        }
        for (int i = 0; i < 10; ++i) {
            const TankExchange x{1.0, 4.0, 7.0};
            c = mix_tank(pool, tank, x, 0.01, c);
            released += c * x.out_volume;
        }
        const Withdrawal held = pool.contents(tank.parcels);
        CHECK(near(held.volume, 20.0, 1e-9));
        if (model != MixingModel::Lifo) // a stacked tank releases the inflow it mixes, not a share of its mass
            CHECK(near(held.mass + released, 50.0 * 1.0 + 10 * 10.0 + 10 * 4.0, 1e-9));
        CHECK(c >= 1.0 && c <= 4.0);
    }
}

TEST_CASE(tank_models_release_different_water) {
    // 50 of quality 1, then 30 of quality 3 flows in and 30 leaves in one step.
    const auto released = [](MixingModel model) {
        ParcelPool pool;
        TankWater tank{{}, model, 100.0, 0.0};
        fill_tank(pool, tank, 50.0, 1.0, 0.2);
        return mix_tank(pool, tank, {30.0, 90.0, 30.0}, 0.01, 1.0);
    };
    CHECK(near(released(MixingModel::Mixed), (50.0 + 90.0) / 80.0));
    CHECK(near(released(MixingModel::Fifo), 1.0)); // the oldest water leaves
    CHECK(near(released(MixingModel::Lifo), 3.0)); // the newest water leaves
    // Two compartments with a 20-volume mixing zone: the inflow mixes with the zone only.
    CHECK(near(released(MixingModel::TwoCompartment), (20.0 + 90.0) / 50.0));
}

TEST_CASE(bulk_rates_by_order_and_limit) {
    CHECK(near(bulk_rate(2.0, -0.5, 1.0, 0.0), -1.0));
    CHECK(near(bulk_rate(2.0, -0.5, 2.0, 0.0), -2.0));
    CHECK(near(bulk_rate(2.0, -0.5, 0.0, 0.0), -0.5));
    CHECK(near(bulk_rate(4.0, -0.5, 1.5, 0.0), -0.5 * 4.0 * 2.0));
    // Growth towards a limit stops there; decay with a limit acts on the excess over it.
    CHECK(near(bulk_rate(3.0, 0.5, 1.0, 5.0), 1.0));
    CHECK(near(bulk_rate(6.0, 0.5, 1.0, 5.0), 0.0));
    CHECK(near(bulk_rate(7.0, -0.5, 1.0, 5.0), -1.0));
    // Michaelis-Menten: kb c / (limit + c).
    CHECK(near(bulk_rate(3.0, -0.5, -1.0, 1.0), -0.5 * 3.0 / (1.0 - 3.0)));
    CHECK(near(bulk_rate(3.0, 0.5, -1.0, 1.0), 0.5 * 3.0 / 4.0));
    CHECK_EQ(bulk_rate(3.0, 0.0, 1.0, 0.0), 0.0);
}

TEST_CASE(mass_transfer_follows_the_flow_regime) {
    const double d = 0.5, l = 1000.0, dm = 1.3e-8, nu = 1.1e-5;
    CHECK(near(mass_transfer(0.0, d, l, dm, nu), 2.0 * dm / d));
    // Turbulent flow transfers more than laminar, and more with more flow.
    const double laminar = mass_transfer(1e-3, d, l, dm, nu);
    const double turbulent = mass_transfer(1.0, d, l, dm, nu);
    CHECK(laminar > 2.0 * dm / d);
    CHECK(turbulent > laminar);
    CHECK(mass_transfer(2.0, d, l, dm, nu) > turbulent);
    CHECK(near(mass_transfer(-1.0, d, l, dm, nu), turbulent));
}
