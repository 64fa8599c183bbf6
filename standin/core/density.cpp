// density.cpp - the fluid density table: density against temperature.
#include "core/density.hpp"

#include <cmath>

namespace pyqul::standin {

Status DensityTable::set(int count, const float *temperatures, const float *densities) {
    // 1. Size and addresses; 2. every value finite; 3. temperatures strictly increasing;
    // 4. densities positive. The first failed check gives the status.
    if (count < 1)
        return Status::DensityTooFew;
    if (temperatures == nullptr || densities == nullptr)
        return Status::NullArgument;
    for (int k = 0; k < count; ++k)
        if (!std::isfinite(temperatures[k]) || !std::isfinite(densities[k]))
            return Status::DensityNotFinite;
    for (int k = 1; k < count; ++k)
        if (!(temperatures[k - 1] < temperatures[k]))
            return Status::DensityNotIncreasing;
    for (int k = 0; k < count; ++k)
        if (!(densities[k] > 0.0f))
            return Status::DensityNotPositive;

    std::vector<DensityPoint> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        points.push_back({temperatures[k], densities[k]});
    points_ = std::move(points);
    return Status::Ok;
}

} // namespace pyqul::standin
