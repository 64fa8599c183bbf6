// shear.hpp - wall shear stress of a full circular pipe flow, with its velocity derivative.
//
// Plain computing routines of the utility module: single-precision inputs and outputs,
// double-precision work in between (see shear.cpp for the exact order of operations).
// Roughness up to and including 50 is a Colebrook-White sand roughness in millimetres;
// above 50 it is a Hazen-Williams coefficient. Only the magnitude of the velocity counts.
#pragma once

namespace pyqul::utility {

// Roughness values above this select Hazen-Williams.
inline constexpr double hazen_williams_above = 50.0;

// Upper bound on Colebrook-White iteration steps; see shear.cpp for why this is enough.
inline constexpr int colebrook_max_steps = 100;

// Stress and its derivative. Both are NaN when the Colebrook-White iteration does not
// settle (a non-finite step, or colebrook_max_steps steps without settling).
struct Shear {
    float s;  // wall shear stress, Pa; never negative
    float ds; // derivative of s with respect to the velocity magnitude, Pa.s/m
};

// Stress from the Darcy-Weisbach friction factor (diamm in mm, crug in mm or HW, v in m/s).
Shear shearstress(float diamm, float crug, float v);

// The same stress computed through the head-loss gradient, with its own constants and a
// turbulent start closer to the solution (so a zero roughness settles in both regimes).
Shear shearstress_raw(float diamm, float crug, float v);

} // namespace pyqul::utility
