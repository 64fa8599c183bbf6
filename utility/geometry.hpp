// geometry.hpp - distances between points, segments and polylines in the plane.
//
// Plain computing routines shared by the utility module and the stand-in engine
// (whose point-to-link distance is dist_to_poly over the link's vertices). They
// keep no state, allocate nothing, raise nothing and report nothing: infinite or
// NaN inputs flow through the arithmetic. Results are reproducible to the bit:
// see geometry.cpp for the floating-point rules the build must follow.
#pragma once

namespace pyqul::utility {

// Segments shorter than this are degenerate and stand for their first end point.
inline constexpr double degenerate_length = 1e-8;

// A projection parameter below this (0 at the first end) counts as off the segment.
inline constexpr double projection_floor = 1e-5;

// Distance from a point to a segment.
struct SegmentDistance {
    double d; // distance from the point to the nearest point of the segment
    double s; // length from the segment's first end to that nearest point
    double l; // length of the segment, returned in every case
};

// Distance from a point to a polyline.
struct PolylineDistance {
    double ds; // distance from the point to the polyline
    double s1; // length along the polyline from its first vertex to the nearest point
    double s2; // length along the polyline from the nearest point to its last vertex
};

// Where a polyline is cut at a given length.
struct PolylineSplit {
    int ksplit;    // 1-based segment holding the cut; 0 before the start, nb beyond the end
    double xsplit; // the cut point
    double ysplit;
    double totlen; // total length of the polyline
};

// Distance between (x1, y1) and (x2, y2).
double dist(double x1, double y1, double x2, double y2);

// Distance from (xp, yp) to the segment (x1, y1) -> (x2, y2).
SegmentDistance dist_p_seg(double xp, double yp, double x1, double y1, double x2, double y2);

// Distance from (xn, yn) to the polyline of vertices (xpoly[k], ypoly[k]), k < nb.
// Reads xpoly[0 .. max(nb, 1) - 1] and the same of ypoly: the first vertex is read even
// when nb <= 0, which then behaves as nb == 1. The caller guarantees that many elements.
PolylineDistance dist_to_poly(double xn, double yn, const double *xpoly, const double *ypoly, int nb);

// The point at length `split` along the polyline of vertices (xpoly[k], ypoly[k]), k < nb.
// Reads as dist_to_poly does. With nb <= 0, ksplit is nb when split > 0 (0 otherwise),
// the point is the first vertex and totlen is 0.
PolylineSplit split_poly_at(const double *xpoly, const double *ypoly, double split, int nb);

} // namespace pyqul::utility
