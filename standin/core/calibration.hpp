// calibration.hpp - calibration indicators of measured elements and the inverse-problem results.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/network.hpp"
#include "model/status.hpp"

namespace pyqul::standin {

// Bounds of the indicator classes on the mean absolute deviation, in the attribute's unit:
// class 1 (good) up to `good`, 2 (fair) up to `fair`, 3 (poor) up to `poor`, 4 (bad) above.
struct IndicatorThresholds {
    float good = 0.1f;
    float fair = 0.5f;
    float poor = 1.0f;
};

// The calibration indicator of one measured series: the mean absolute deviation of the
// simulated values from the measured ones, and its class (0 when nothing could be compared).
struct Indicator {
    float value = 0.0f;
    int level = 0;
};

// Compares measured points with a simulated series (points in time order, read by linear
// interpolation); measured points outside the simulated time span are left out.
Indicator rate(const std::vector<model::Measurement> &measured, const std::vector<model::Measurement> &simulated,
               const IndicatorThresholds &thresholds);

// What the inverse-problem (calibration) module reports about its last run.
struct InverseSummary {
    int iterations = 0;      // iterations run
    int iterations100 = 0;   // iterations after which the objective was within 1 % of its minimum
    float fobjmin = 0.0f;    // smallest objective reached
    float fobj100 = 0.0f;    // objective at iterations100
    float fobj0 = 0.0f;      // objective before the first iteration
    float lambda = 0.0f;     // damping factor of the last iteration
};

// One calibration variable: its two-character type, the element number it belongs to, its
// calibrated value and the change from its initial value.
struct InverseVariable {
    std::string type;
    int number = 0;
    float value = 0.0f;
    float delta = 0.0f;
};

// Calibration state of the engine: the indicator thresholds and the results of the last
// inverse-problem run (none has run while the summary is zero and the variables empty).
class Calibration {
public:
    // Replaces the thresholds; they must be finite and 0 <= good <= fair <= poor, else
    // BadValue and the old ones stay.
    model::Status set_thresholds(float good, float fair, float poor) noexcept;

    const IndicatorThresholds &thresholds() const noexcept { return thresholds_; }

    const InverseSummary &summary() const noexcept { return summary_; }

    // Number of variables of a type.
    int count(std::string_view type) const noexcept;

    // The variable at 1-based `position` among those of a type, or null.
    const InverseVariable *variable(std::string_view type, int position) const noexcept;

private:
    IndicatorThresholds thresholds_;
    InverseSummary summary_;
    std::vector<InverseVariable> variables_;
};

} // namespace pyqul::standin
