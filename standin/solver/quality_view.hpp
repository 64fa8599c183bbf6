// quality_view.hpp - what the water-quality simulation reads of a network: the analysed
// constituent, reactions, tank mixing and sources, in the model's units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pyqul::solver {

// What the simulation tracks: nothing, a chemical's concentration, the water's age (hours),
// or the percentage of water that came from one node.
enum class QualityKind : std::uint8_t { None, Chemical, Age, Trace };

// How a tank mixes what flows in: completely, in two compartments (an inlet-outlet mixing zone
// and a stagnant zone), first in first out (plug flow), last in first out (stacked).
enum class MixingModel : std::uint8_t { Mixed, TwoCompartment, Fifo, Lifo };

// How a source changes the quality of the water that leaves its node: CONCEN sets the
// concentration of external inflow, MASS adds a mass per minute, SETPOINT raises the outflow to
// a concentration, FLOWPACED adds a concentration.
enum class SourceKind : std::uint8_t { Concentration, Mass, Setpoint, FlowPaced };

struct QualitySource {
    std::size_t node = 0;     // solver node index
    SourceKind kind = SourceKind::Concentration;
    double strength = 0.0;    // mass/L, or mass/min for MASS
    int pattern = -1;         // index into NetworkView::patterns
};

// Everything of the water-quality analysis, in the model's units (concentrations in the
// constituent's mass per litre, ages in hours, reaction coefficients per day, wall coefficients
// in metres or feet per day, zero-order wall coefficients in mass per m^2 or ft^2 per day).
struct QualityView {
    QualityKind kind = QualityKind::None;
    std::size_t trace_node = 0;       // Trace: the source node
    double tolerance = 0.01;          // segments closer than this merge
    double diffusivity = 1.3e-8;      // molecular diffusivity, ft^2/s; 0: no mass-transfer limit
    double bulk_order = 1.0;          // order of bulk reactions in pipes (< 0: Michaelis-Menten)
    double wall_order = 1.0;          // 0 or 1
    double tank_order = 1.0;          // order of bulk reactions in tanks
    double limiting = 0.0;            // limiting potential, 0: none
    std::int64_t step = 360;          // quality time step, seconds

    std::vector<double> initial;      // per node, solver order
    std::vector<double> bulk;         // per link: bulk coefficient, global value where not set per pipe
    std::vector<double> wall;         // per link: wall coefficient, global or from the roughness
                                      // correlation where not set per pipe
    std::vector<double> tank_bulk;    // per tank, NetworkView::tanks order
    std::vector<MixingModel> mixing;  // per tank
    std::vector<double> mixing_fraction; // per tank: the mixing zone's share of the full volume
    std::vector<QualitySource> sources;
};

} // namespace pyqul::solver
