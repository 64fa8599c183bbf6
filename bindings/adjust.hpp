// adjust.hpp - the small adjustments that adaptation routines make to times, intervals and positions.
#pragma once

#include <cmath>

namespace pyqul::bindings {

// The single-precision constant nearest to 0.01 (exactly 0.009999999776482582).
inline constexpr float hundredth = 0.01f;

// Rounds an engine time to hundredths: its hundredfold, formed in single precision, rounded to
// the nearest integer with halves away from zero, times `hundredth`. A time whose hundredfold
// lies outside the 32-bit range (or is not a number) comes back unchanged: such a single-precision
// time is a whole number already, so it has no hundredths to round.
inline float round_to_hundredths(float time) {
    const float hundredfold = time * 100.0f;
    if (!(hundredfold >= -2147483648.0f && hundredfold < 2147483648.0f)) return time;
    const int n = static_cast<int>(std::lround(hundredfold));
    return static_cast<float>(n) * hundredth;
}

// The fixed interval the engine receives: the value itself when above 0, else +0.0 (negative
// values, both zeros and not-a-number alike).
inline float positive_interval(float interval) { return interval > 0.0f ? interval : 0.0f; }

// The engine's 1-based position of a 0-based one; wraps at the top of the 32-bit range instead
// of overflowing.
inline int engine_position(int position) { return static_cast<int>(static_cast<unsigned>(position) + 1u); }

} // namespace pyqul::bindings
