// link_orders.hpp - the two ways controls, rules and patterns change a link: by status and by setting.
#pragma once

#include "solver/network_view.hpp"
#include "solver/state.hpp"

namespace pyqul::solver {

// Opens or closes link k: pumps take speed 1 or 0, valves other than GPVs lose their setting.
void order_status(const NetworkView &net, HydraulicState &s, std::size_t k, LinkStatus status);

// Gives link k a setting (internal units): a pump's speed (0 closes it, more reopens it), or a
// valve's setting (a closed valve without setting reopens; an FCV becomes active).
void order_setting(const NetworkView &net, HydraulicState &s, std::size_t k, double value);

// Gives link k the status and setting of a simple control, as a control does.
void order_control(const NetworkView &net, HydraulicState &s, std::size_t k, LinkStatus status, double setting);

// Volume of tank t at head h, and head at volume v.
double tank_volume(const NetworkView &net, const Tank &t, double h);
double tank_head(const NetworkView &net, const Tank &t, double v);

} // namespace pyqul::solver
