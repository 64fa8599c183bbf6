// device_status.hpp - the status rules of check valves, pumps, control valves and links at tanks.
#pragma once

#include "solver/network_view.hpp"

namespace pyqul::solver {

// Tolerances of the status tests: head (feet) and flow (cfs).
struct StatusTolerances {
    double head = 0.0005, flow = 0.0001;
};

// A check valve with head difference dh = H1 - H2 and flow q.
LinkStatus check_valve_status(LinkStatus status, double dh, double q, StatusTolerances tol) noexcept;

// An open pump of speed s: closed when it cannot deliver the head gain asked of it.
LinkStatus pump_status(const Pump &pump, double speed, double q, double gain, StatusTolerances tol) noexcept;

// A pressure reducing valve holding head hset downstream; km is its fully open loss coefficient.
LinkStatus prv_status(LinkStatus status, double km, double q, double h1, double h2, double hset,
                      StatusTolerances tol) noexcept;

// A pressure sustaining valve holding head hset upstream.
LinkStatus psv_status(LinkStatus status, double km, double q, double h1, double h2, double hset,
                      StatusTolerances tol) noexcept;

// A flow control valve of setting `setting` (cfs).
LinkStatus fcv_status(LinkStatus status, double km, double q, double h1, double h2, double setting,
                      StatusTolerances tol) noexcept;

// A link at a tank whose head is h_tank, carrying q_out out of it: closed for the time being
// when it would overfill a full tank or draw from an empty one.
LinkStatus tank_link_status(LinkStatus status, const Tank &tank, double h_tank, double q_out) noexcept;

} // namespace pyqul::solver
