// link_orders.cpp - the two ways controls, rules and patterns change a link, and tank volume and head.
#include "solver/link_orders.hpp"

#include "solver/curves.hpp"

namespace pyqul::solver {

namespace {

// A constant-power pump that reopens starts again from its design flow.
void restart_pump(const NetworkView &net, HydraulicState &s, std::size_t k) {
    // pump_of_link is negative for links that are not pumps.
    const int p = net.pump_of_link[k];
    if (p >= 0 && net.pumps[static_cast<std::size_t>(p)].kind == PumpKind::ConstantPower)
        s.flow[k] = net.pumps[static_cast<std::size_t>(p)].q0;
}

} // namespace

void order_status(const NetworkView &net, HydraulicState &s, std::size_t k, LinkStatus status) {
    const LinkType type = net.type[k];
    const bool open = status == LinkStatus::Open;
    if (type == LinkType::Pump) {
        // Only a closed pump being opened restarts, so an open pump keeps its flow.
        if (open && is_closed(s.status[k]))
            restart_pump(net, s, k);
        s.setting[k] = open ? 1.0 : 0.0;
    } else if (is_valve(type) && type != LinkType::GPV) {
        // A missing setting makes the valve act as plainly open or closed rather than regulating.
        // Pipes and check valves change only their status.
        s.setting[k] = missing;
    }
    s.status[k] = status;
}

void order_setting(const NetworkView &net, HydraulicState &s, std::size_t k, double value) {
    const LinkType type = net.type[k];
    if (type == LinkType::Pump) {
        s.setting[k] = value;
        // Pump settings are speeds: any positive speed reopens a closed pump, and zero closes an
        // open one.
        if (value > 0.0 && is_closed(s.status[k])) {
            restart_pump(net, s, k);
            s.status[k] = LinkStatus::Open;
        } else if (value == 0.0 && !is_closed(s.status[k])) {
            s.status[k] = LinkStatus::Closed;
        }
    } else if (type == LinkType::FCV) {
        s.setting[k] = value;
        s.status[k] = LinkStatus::Active;
    } else if (is_valve(type)) {
        // A closed valve that has a setting stays closed. A setting given to a pipe or check valve
        // is ignored.
        if (is_closed(s.status[k]) && s.setting[k] == missing)
            s.status[k] = LinkStatus::Open;
        s.setting[k] = value;
    }
}

void order_control(const NetworkView &net, HydraulicState &s, std::size_t k, LinkStatus status, double setting) {
    if (net.type[k] == LinkType::Pump && is_closed(s.status[k]) && status == LinkStatus::Open)
        restart_pump(net, s, k);
    s.status[k] = status;
    // Pipes and check valves carry no setting, so only their status changes.
    if (net.type[k] != LinkType::Pipe && net.type[k] != LinkType::CheckValve)
        s.setting[k] = setting;
}

double tank_volume(const NetworkView &net, const Tank &t, double h) {
    // Without a volume curve the tank is a prism: volume grows linearly with head above hmin.
    if (t.volume_curve < 0)
        return t.vmin + (h - t.hmin) * t.area;
    const Curve &c = net.curves[static_cast<std::size_t>(t.volume_curve)];
    // The curve is in model units, so the level is converted out of internal units and the volume
    // back in.
    const double level = (h - net.elevation[t.node]) * net.units.length;
    return interpolate(c, level) / net.units.volume;
}

double tank_head(const NetworkView &net, const Tank &t, double v) {
    if (t.volume_curve < 0)
        return t.hmin + (v - t.vmin) / t.area;
    const Curve &c = net.curves[static_cast<std::size_t>(t.volume_curve)];
    // Swapping the axes reads the curve backwards, which needs volume to rise with level.
    const Curve inverse{c.y, c.x};
    return net.elevation[t.node] + interpolate(inverse, v * net.units.volume) / net.units.length;
}

} // namespace pyqul::solver
