// parcels.cpp - water held in a link or tank as a queue of parcels, each of one volume and quality.
#include "solver/parcels.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pyqul::solver {

std::int32_t ParcelPool::allocate(double volume, double quality) {
    // Freed parcels form a list chained through `next`, with free_ at its head.
    std::int32_t i = free_;
    if (i >= 0) {
        free_ = parcels_[static_cast<std::size_t>(i)].next;
        parcels_[static_cast<std::size_t>(i)] = {volume, quality, -1, -1};
    } else {
        i = static_cast<std::int32_t>(parcels_.size());
        // Growing the vector can move every parcel, so references held across allocate are not
        // kept valid.
        parcels_.push_back({volume, quality, -1, -1});
    }
    if (++in_use_ > peak_)
        peak_ = in_use_;
    return i;
}

void ParcelPool::release(std::int32_t i) noexcept {
    (*this)[i].next = free_;
    free_ = i;
    --in_use_;
}

void ParcelPool::push_back(ParcelQueue &q, double volume, double quality) {
    const std::int32_t i = allocate(volume, quality);
    (*this)[i].prev = q.back;
    // An empty queue gets the new parcel as both front and back.
    if (q.back >= 0)
        (*this)[q.back].next = i;
    else
        q.front = i;
    q.back = i;
}

void ParcelPool::add(ParcelQueue &q, double volume, double quality, double tolerance) {
    if (volume <= 0.0)
        return;
    if (q.back >= 0) {
        Parcel &last = (*this)[q.back];
        if (std::abs(last.quality - quality) < tolerance) {
            // The merge is volume-weighted: 2 at 1.0 plus 1 at 1.3 with tolerance 0.5 gives 3 at
            // 1.1.
            last.quality = (last.quality * last.volume + quality * volume) / (last.volume + volume);
            last.volume += volume;
            return;
        }
    }
    push_back(q, volume, quality);
}

// Takes up to `volume` from one end of the queue: `end` and `other_end` are the queue's two
// ends, `inward` the link from a parcel towards the other end, `outward` the link back.
Withdrawal ParcelPool::take(std::int32_t &end, std::int32_t &other_end, std::int32_t Parcel::*inward,
                            std::int32_t Parcel::*outward, double volume) {
    Withdrawal out;
    while (volume > 0.0 && end >= 0) {
        Parcel &p = (*this)[end];
        const double v = std::min(p.volume, volume);
        out.volume += v;
        out.mass += v * p.quality;
        volume -= v;
        // A parcel only partly taken stays in place, smaller. Example: parcels 3 then 5, taking 4,
        // removes the 3 and leaves 4 of the 5.
        if (v < p.volume) {
            p.volume -= v;
            break;
        }
        const std::int32_t gone = end;
        end = p.*inward;
        if (end >= 0)
            (*this)[end].*outward = -1;
        else
            other_end = -1;
        release(gone);
    }
    return out;
}

Withdrawal ParcelPool::take_front(ParcelQueue &q, double volume) {
    return take(q.front, q.back, &Parcel::next, &Parcel::prev, volume);
}

Withdrawal ParcelPool::take_back(ParcelQueue &q, double volume) {
    return take(q.back, q.front, &Parcel::prev, &Parcel::next, volume);
}

void ParcelPool::reverse(ParcelQueue &q) noexcept {
    for (std::int32_t i = q.front; i >= 0;) {
        Parcel &p = (*this)[i];
        const std::int32_t next = p.next;
        // Swapping each parcel's links, then the ends, reverses the order without moving any
        // parcel.
        std::swap(p.next, p.prev);
        i = next;
    }
    std::swap(q.front, q.back);
}

void ParcelPool::clear(ParcelQueue &q) noexcept {
    for (std::int32_t i = q.front; i >= 0;) {
        // `next` is read before release, since release overwrites it with the free list.
        const std::int32_t next = (*this)[i].next;
        release(i);
        i = next;
    }
    q = {};
}

Withdrawal ParcelPool::contents(const ParcelQueue &q) const noexcept {
    Withdrawal sum;
    for (std::int32_t i = q.front; i >= 0; i = (*this)[i].next) {
        sum.volume += (*this)[i].volume;
        sum.mass += (*this)[i].volume * (*this)[i].quality;
    }
    return sum;
}

} // namespace pyqul::solver
