// density.hpp - the fluid density table: density against temperature.
#pragma once

#include <vector>

#include "core/status.hpp"

namespace pyqul::standin {

// One point of the density table: a temperature (degrees Celsius) and the fluid's density
// (kg/m3) at that temperature.
struct DensityPoint {
    float temperature;
    float density;
};

// The density table as the last successful cSetDensity gave it; empty until then.
class DensityTable {
public:
    // Replaces the table by the `count` pairs (temperatures[k], densities[k]). A table that
    // fails a check is refused whole and the old one stays; see Status for the checks' order.
    Status set(int count, const float *temperatures, const float *densities);

    const std::vector<DensityPoint> &points() const noexcept { return points_; }

    void clear() noexcept { points_.clear(); }

private:
    std::vector<DensityPoint> points_;
};

} // namespace pyqul::standin
