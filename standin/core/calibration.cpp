// calibration.cpp - calibration indicators of measured elements and the inverse-problem results.
#include "core/calibration.hpp"

#include <cmath>

#include "core/result_series.hpp"

namespace pyqul::standin {

// Averages the absolute deviation over only the measured points that `interpolate` can read; a
// point it returns nothing for adds neither to `total` nor to `compared`.
Indicator rate(const std::vector<model::Measurement> &measured, const std::vector<model::Measurement> &simulated,
               const IndicatorThresholds &thresholds) {
    double total = 0.0;
    int compared = 0;
    for (const auto &point : measured) {
        if (const auto value = interpolate(simulated, static_cast<double>(point.seconds))) {
            total += std::fabs(*value - point.value);
            ++compared;
        }
    }
    // With nothing compared (no measured points, or none inside the simulated span), the default
    // Indicator gives level 0, not a division by zero.
    if (compared == 0)
        return {};
    const float deviation = static_cast<float>(total / compared);
    // Bounds are inclusive: with the default thresholds, deviations 0.2 and 0.4 average 0.3, which
    // is above `good` (0.1) and at most `fair` (0.5), so the level is 2; exactly 0.5 is still 2.
    const int level = deviation <= thresholds.good ? 1 : deviation <= thresholds.fair ? 2 : deviation <= thresholds.poor ? 3 : 4;
    return {deviation, level};
}

model::Status Calibration::set_thresholds(float good, float fair, float poor) noexcept {
    const bool finite = std::isfinite(good) && std::isfinite(fair) && std::isfinite(poor);
    // NaN fails every comparison, so the finiteness test is what rejects it. Equal thresholds
    // pass, so a class can be empty.
    if (!finite || !(0.0f <= good && good <= fair && fair <= poor))
        return model::Status::BadValue;
    thresholds_ = {good, fair, poor};
    return model::Status::Ok;
}

int Calibration::count(std::string_view type) const noexcept {
    int found = 0;
    for (const auto &variable : variables_)
        found += variable.type == type ? 1 : 0;
    return found;
}

const InverseVariable *Calibration::variable(std::string_view type, int position) const noexcept {
    int seen = 0;
    // `++seen` runs only for variables of the asked type, so `seen` is that variable's 1-based
    // rank; a position of 0 or less never matches and gives null.
    for (const auto &variable : variables_)
        if (variable.type == type && ++seen == position)
            return &variable;
    return nullptr;
}

} // namespace pyqul::standin
