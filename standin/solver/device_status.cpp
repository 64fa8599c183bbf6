// device_status.cpp - the status rules of check valves, pumps, control valves and links at tanks.
#include "solver/device_status.hpp"

#include <cmath>

namespace pyqul::solver {

// Outside the head band, a falling head or reverse flow closes the valve and anything else opens
// it. Inside the band, only reverse flow closes it, otherwise the status is kept.
LinkStatus check_valve_status(LinkStatus status, double dh, double q, StatusTolerances tol) noexcept {
    if (std::abs(dh) > tol.head) {
        if (dh < -tol.head || q < -tol.flow)
            return LinkStatus::Closed;
        return LinkStatus::Open;
    }
    return q < -tol.flow ? LinkStatus::Closed : status;
}

LinkStatus pump_status(const Pump &pump, double speed, double q, double gain, StatusTolerances tol) noexcept {
    // A constant-power pump is closed temporarily when flow drops below 1e-6.
    if (pump.kind == PumpKind::ConstantPower)
        return q < 1e-6 ? LinkStatus::TempClosed : LinkStatus::Open;
    // The shutoff head scales with speed squared. At speed 0.5 with hmax = 100, any gain above 25
    // plus the tolerance gives XHead.
    return gain > speed * speed * pump.hmax + tol.head ? LinkStatus::XHead : LinkStatus::Open;
}

LinkStatus prv_status(LinkStatus status, double km, double q, double h1, double h2, double hset,
                      StatusTolerances tol) noexcept {
    // This is the valve's minor head loss, km q².
    const double hml = km * q * q;
    switch (status) {
    case LinkStatus::Active:
        if (q < -tol.flow)
            return LinkStatus::Closed;
        // An active PRV opens fully once the upstream head, less its loss, cannot reach the
        // setting.
        return h1 - hml < hset - tol.head ? LinkStatus::Open : LinkStatus::Active;
    case LinkStatus::Open:
        if (q < -tol.flow)
            return LinkStatus::Closed;
        // An open PRV becomes active when the downstream head reaches the setting.
        return h2 >= hset + tol.head ? LinkStatus::Active : LinkStatus::Open;
    case LinkStatus::Closed:
        if (h1 >= hset + tol.head && h2 < hset - tol.head)
            return LinkStatus::Active;
        if (h1 < hset - tol.head && h1 > h2 + tol.head)
            return LinkStatus::Open;
        return LinkStatus::Closed;
    case LinkStatus::XPressure: return q < -tol.flow ? LinkStatus::Closed : status;
    default: return status;
    }
}

LinkStatus psv_status(LinkStatus status, double km, double q, double h1, double h2, double hset,
                      StatusTolerances tol) noexcept {
    const double hml = km * q * q;
    switch (status) {
    case LinkStatus::Active:
        if (q < -tol.flow)
            return LinkStatus::Closed;
        // An active PSV opens fully when the downstream head plus the loss already exceeds the
        // setting.
        return h2 + hml > hset + tol.head ? LinkStatus::Open : LinkStatus::Active;
    case LinkStatus::Open:
        if (q < -tol.flow)
            return LinkStatus::Closed;
        return h1 < hset - tol.head ? LinkStatus::Active : LinkStatus::Open;
    case LinkStatus::Closed:
        if (h2 > hset + tol.head && h1 > h2 + tol.head)
            return LinkStatus::Open;
        if (h1 >= hset + tol.head && h1 > h2 + tol.head)
            return LinkStatus::Active;
        return LinkStatus::Closed;
    case LinkStatus::XPressure: return q < -tol.flow ? LinkStatus::Closed : status;
    default: return status;
    }
}

LinkStatus fcv_status(LinkStatus status, double km, double q, double h1, double h2, double setting,
                      StatusTolerances tol) noexcept {
    // Reverse head or reverse flow sends an FCV to XFcv whatever its status.
    if (h1 - h2 < -tol.head || q < -tol.flow)
        return LinkStatus::XFcv;
    // A valve in XFcv returns to Active once the flow reaches the setting.
    if (status == LinkStatus::XFcv && q >= setting)
        return LinkStatus::Active;
    if (status == LinkStatus::Active && (h1 - h2) / (q * q) < km)
        return LinkStatus::XFcv;
    return status;
}

LinkStatus tank_link_status(LinkStatus status, const Tank &tank, double h_tank, double q_out) noexcept {
    if (is_closed(status))
        return status;
    // A full tank without overflow, with flow entering it, is closed off temporarily. An empty
    // tank with flow leaving it is treated the same way.
    if (h_tank >= tank.hmax && !tank.overflow && q_out < 0.0)
        return LinkStatus::TempClosed;
    if (h_tank <= tank.hmin && q_out > 0.0)
        return LinkStatus::TempClosed;
    return status;
}

} // namespace pyqul::solver
