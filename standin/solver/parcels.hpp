// parcels.hpp - water held in a link or tank as a queue of parcels, each of one volume and quality.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pyqul::solver {

// A queue of parcels, by positions in a ParcelPool. `front` is the oldest parcel (the one the
// flow delivers next), `back` the newest (where water enters). -1 when empty.
struct ParcelQueue {
    std::int32_t front = -1;
    std::int32_t back = -1;

    bool empty() const noexcept { return front < 0; }
};

// What was taken out of a queue: volume and mass (volume x quality).
struct Withdrawal {
    double volume = 0.0;
    double mass = 0.0;
};

// The parcels of every queue of one simulation, in one array with a free list, so that taking
// and adding water allocates nothing once the pool has grown to its working size.
class ParcelPool {
public:
    struct Parcel {
        double volume = 0.0;
        double quality = 0.0;
        std::int32_t next = -1; // towards the back
        std::int32_t prev = -1; // towards the front
    };

    Parcel &operator[](std::int32_t i) noexcept { return parcels_[static_cast<std::size_t>(i)]; }
    const Parcel &operator[](std::int32_t i) const noexcept { return parcels_[static_cast<std::size_t>(i)]; }

    // Adds water at the back; it joins the newest parcel when their qualities differ by less
    // than `tolerance`. Zero volumes are ignored.
    void add(ParcelQueue &q, double volume, double quality, double tolerance);

    // Adds a parcel at the back, never joining it to another.
    void push_back(ParcelQueue &q, double volume, double quality);

    // Takes up to `volume` from the front, oldest water first; returns what it took.
    Withdrawal take_front(ParcelQueue &q, double volume);

    // Takes up to `volume` from the back, newest water first; returns what it took.
    Withdrawal take_back(ParcelQueue &q, double volume);

    // Turns the queue around (the flow through its link reversed).
    void reverse(ParcelQueue &q) noexcept;

    // Frees every parcel of the queue.
    void clear(ParcelQueue &q) noexcept;

    // Total volume and mass of the queue.
    Withdrawal contents(const ParcelQueue &q) const noexcept;

    // Parcels in use now, and the most ever in use at once.
    std::size_t in_use() const noexcept { return in_use_; }
    std::size_t peak() const noexcept { return peak_; }

private:
    std::int32_t allocate(double volume, double quality);
    void release(std::int32_t i) noexcept;
    Withdrawal take(std::int32_t &end, std::int32_t &other_end, std::int32_t Parcel::*inward,
                    std::int32_t Parcel::*outward, double volume);

    std::vector<Parcel> parcels_;
    std::int32_t free_ = -1;
    std::size_t in_use_ = 0;
    std::size_t peak_ = 0;
};

} // namespace pyqul::solver
