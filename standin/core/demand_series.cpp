// demand_series.cpp - the simulated demand of a demand code, over the model or over one zone.
#include "core/demand_series.hpp"

#include <string>
#include <unordered_set>

#include "model/status.hpp"

namespace pyqul::standin {

namespace {

using model::ModelError;
using model::Status;

// The demand codes' demands are written in hundredths of the flow unit.
constexpr double hundredths = 100.0;

// The junctions whose demand counts: those of the zone, or all when `zone` is empty.
std::vector<std::size_t> junction_positions(const model::Network &network, std::string_view zone) {
    // The zone's members are held as views of the zone's node ids. They are used only while
    // `network` is alive within this call.
    std::unordered_set<std::string_view> members;
    if (!zone.empty()) {
        const model::Zone *found = network.zones.get(zone);
        // A named zone that does not exist throws UnknownZone. Only the empty name means the whole
        // model.
        if (!found)
            throw ModelError(Status::UnknownZone, std::string(zone));
        members.insert(found->nodes.begin(), found->nodes.end());
    }
    std::vector<std::size_t> positions;
    const auto &nodes = network.nodes();
    for (std::size_t pos = 0; pos < nodes.size(); ++pos)
        if (nodes[pos].kind == model::NodeKind::Junction && (zone.empty() || members.contains(nodes[pos].id)))
            positions.push_back(pos);
    return positions;
}

} // namespace

double pattern_multiplier(const model::Project &project, std::string_view pattern, std::int64_t seconds) {
    std::string name(pattern);
    // An empty pattern name falls back to the PATTERN option, and then to pattern "1".
    if (name.empty())
        name = project.settings.option("PATTERN").value_or("1");
    const model::Pattern *found = project.network.patterns.get(name);
    // A missing pattern, or one without factors, multiplies by 1.
    if (!found || found->factors.empty())
        return 1.0;
    const model::Times &times = project.settings.times;
    // The period is (seconds + pattern_start) / pattern_step. With a step of 3600 s and a start of
    // 0, 7200 s is period 2 and 10800 s is period 3. A non-positive step pins every time to period
    // 0.
    const std::int64_t period = times.pattern_step > 0 ? (seconds + times.pattern_start) / times.pattern_step : 0;
    const auto count = static_cast<std::int64_t>(found->factors.size());
    // The double modulo wraps the period into [0, count), even for negative periods. With 3
    // factors, period 3 reads factor 0, and period -1 gives ((-1 % 3) + 3) % 3 = 2.
    return found->factors[static_cast<std::size_t>(((period % count) + count) % count)];
}

std::vector<Point> code_demand_series(const model::Project &project, std::string_view code, std::string_view zone) {
    const model::Network &network = project.network;
    if (!network.codes.contains(code))
        throw ModelError(Status::UnknownCode, std::string(code));
    const std::vector<std::size_t> junctions = junction_positions(network, zone);
    const auto times = result_times(project);
    const solver::ResultStore &store = project.results.store;
    // There is nothing to report without stored times, or when the store holds fewer node values
    // than the network has nodes, since `demands[pos]` would run past them.
    if (times.empty() || store.nodes() < network.nodes().size())
        return {};
    std::vector<Point> series(times.size());
    for (std::size_t step = 0; step < times.size(); ++step) {
        const auto demands = store.nodes_at(solver::NodeQuantity::Demand, step);
        double total = 0.0;
        for (const std::size_t pos : junctions) {
            double asked = 0.0, asked_by_code = 0.0;
            for (const model::Demand &demand : network.nodes()[pos].demands) {
                const double value = demand.base * pattern_multiplier(project, demand.pattern, times[step]);
                asked += value;
                asked_by_code += demand.code == code ? value : 0.0;
            }
            // The simulated demand is split by this code's share of the asked demand. With base
            // demands of 2 (this code) and 6 (another), multiplier 1, and a simulated 4, the code
            // gets 4 × 2 / 8 = 1. A junction asking 0 is skipped, which avoids dividing by zero.
            if (asked != 0.0)
                total += demands[pos] * (asked_by_code / asked);
        }
        // The total is scaled into hundredths of the flow unit, so a flow of 1 is stored as 100.
        series[step] = {times[step], total * hundredths};
    }
    return series;
}

} // namespace pyqul::standin
