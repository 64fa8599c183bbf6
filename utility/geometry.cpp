// geometry.cpp - distances between points, segments and polylines in the plane.
//
// Every step is one IEEE double operation, evaluated in the order written, so that
// results match other implementations of the same rules to the last bit:
//   - the build compiles this file with -ffp-contract=off, so that a*b + c is never
//     fused into one rounding;
//   - distances are sqrt of a sum of squares, never std::hypot, whose scaling
//     rounds differently (and does not overflow where these do);
//   - intermediates must not carry extra precision (x87): checked below.
#include "geometry.hpp"

#include <cfloat>
#include <cmath>

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round every step to double (on 32-bit x86 use SSE2)");

namespace pyqul::utility {

namespace {

// Squared distance between two points, differences taken as (a - b).
double squared_gap(double xa, double ya, double xb, double yb) {
    const double dx = xa - xb;
    const double dy = ya - yb;
    return dx * dx + dy * dy;
}

} // namespace

double dist(double x1, double y1, double x2, double y2) { return std::sqrt(squared_gap(x1, y1, x2, y2)); }

SegmentDistance dist_p_seg(double xp, double yp, double x1, double y1, double x2, double y2) {
    // 1. Segment vector and length.
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double L2 = dx * dx + dy * dy;
    const double l = std::sqrt(L2);

    // 2. A degenerate segment is its first end point.
    if (l < degenerate_length) return {std::sqrt(squared_gap(x1, y1, xp, yp)), 0.0, l};

    // 3. Projection parameter of P on the segment's line: 0 at P1, 1 at P2.
    const double t = (dx * (xp - x1) + dy * (yp - y1)) / L2;

    // 4. Outside the window [1e-5, 1] the nearer end wins; P1 on a tie. The window is
    //    deliberately lopsided: a projection within the first 1e-5 goes to P1.
    //    A NaN t fails both tests and takes the projection branch.
    if (t < projection_floor || t > 1.0) {
        const double D1 = squared_gap(x1, y1, xp, yp);
        const double D2 = squared_gap(x2, y2, xp, yp);
        if (D1 > D2) return {std::sqrt(D2), l, l};
        return {std::sqrt(D1), 0.0, l};
    }

    // 5. The projection Q; s is measured from Q, not taken as t*l.
    const double xq = x1 + t * dx;
    const double yq = y1 + t * dy;
    return {std::sqrt(squared_gap(xq, yq, xp, yp)), std::sqrt(squared_gap(x1, y1, xq, yq)), l};
}

PolylineDistance dist_to_poly(double xn, double yn, const double *xpoly, const double *ypoly, int nb) {
    // 1. The first vertex is the first candidate.
    double best = std::sqrt(squared_gap(xn, yn, xpoly[0], ypoly[0]));
    double s1 = 0.0;
    double run = 0.0;

    // 2. One pass over the segments. Only a strictly nearer candidate replaces the best,
    //    so the first nearest point in polyline order wins.
    for (int k = 0; k + 1 < nb; ++k) {
        const SegmentDistance seg = dist_p_seg(xn, yn, xpoly[k], ypoly[k], xpoly[k + 1], ypoly[k + 1]);
        if (seg.d < best) {
            best = seg.d;
            s1 = run + seg.s;
        }
        run = run + seg.l;
    }

    // 3. The rest of the polyline lies beyond the nearest point.
    return {best, s1, run - s1};
}

PolylineSplit split_poly_at(const double *xpoly, const double *ypoly, double split, int nb) {
    // 1. Total length, summed in the same order as the search below, so that a split at
    //    exactly totlen always ends on the last segment.
    double totlen = 0.0;
    for (int k = 0; k + 1 < nb; ++k) totlen = totlen + dist(xpoly[k + 1], ypoly[k + 1], xpoly[k], ypoly[k]);

    // 2. At or before the start: the first vertex.
    if (split <= 0.0) return {0, xpoly[0], ypoly[0], totlen};

    // 3. The first segment whose end reaches split holds the point, placed back from that
    //    end by the overshoot. A zero-length segment cannot end the search (run does not
    //    grow on it and run < split before it), so Lk is never 0 in the division.
    double run = 0.0;
    for (int k = 0; k + 1 < nb; ++k) {
        const double Lk = dist(xpoly[k], ypoly[k], xpoly[k + 1], ypoly[k + 1]);
        run = run + Lk;
        if (run >= split) {
            const double r = (run - split) / Lk;
            const double x = xpoly[k + 1] + (xpoly[k] - xpoly[k + 1]) * r;
            const double y = ypoly[k + 1] + r * (ypoly[k] - ypoly[k + 1]);
            return {k + 1, x, y, totlen};
        }
    }

    // 4. Beyond the end, or a NaN split: the last vertex (the first when nb <= 1).
    const int last = nb > 1 ? nb - 1 : 0;
    return {nb, xpoly[last], ypoly[last], totlen};
}

} // namespace pyqul::utility
