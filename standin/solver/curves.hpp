// curves.hpp - reading piecewise-linear curves: clamped interpolation and the segment at a point.
#pragma once

#include "solver/network_view.hpp"

#include <cstddef>

namespace pyqul::solver {

// y at x on the curve, constant beyond its end points.
inline double interpolate(const Curve &c, double x) noexcept {
    const std::size_t n = c.x.size();
    if (n == 0)
        return 0.0;
    if (x <= c.x[0])
        return c.y[0];
    for (std::size_t i = 1; i < n; ++i)
        if (x <= c.x[i]) {
            const double dx = c.x[i] - c.x[i - 1];
            if (dx < 1e-12)
                return c.y[i];
            return c.y[i - 1] + (x - c.x[i - 1]) / dx * (c.y[i] - c.y[i - 1]);
        }
    return c.y[n - 1];
}

// The straight line y = h0 + r x of the segment that brackets x; the end segments extend
// beyond the curve. Needs at least two points.
struct Segment {
    double h0 = 0.0, r = 0.0;
};

inline Segment segment_at(const Curve &c, double x) noexcept {
    const std::size_t n = c.x.size();
    if (n < 2)
        return {n == 1 ? c.y[0] : 0.0, 0.0};
    std::size_t i = 1;
    while (i < n - 1 && x > c.x[i])
        ++i;
    const double dx = c.x[i] - c.x[i - 1];
    const double r = dx == 0.0 ? 0.0 : (c.y[i] - c.y[i - 1]) / dx;
    return {c.y[i] - r * c.x[i], r};
}

} // namespace pyqul::solver
