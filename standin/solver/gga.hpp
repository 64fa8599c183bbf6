// gga.hpp - one hydraulic solution by the global gradient algorithm, with the devices' status checks.
#pragma once

#include "solver/device_status.hpp"
#include "solver/head_loss.hpp"
#include "solver/network_view.hpp"
#include "solver/sparse.hpp"
#include "solver/state.hpp"

#include <cstdint>
#include <vector>

namespace pyqul::solver {

struct SolveOutcome {
    int trials = 0;
    double relative_error = 0.0;
    bool converged = false;
    bool unstable = false; // not converged within TRIALS (UNBALANCED CONTINUE may still converge later)
};

// Solves the network at one instant. The matrix pattern and ordering are built once, at
// construction; each solve starts from the state's flows and statuses.
class GgaSolver {
public:
    explicit GgaSolver(const NetworkView &net);

    // Solves for heads and flows at the state's demands, fixed heads and settings.
    // Throws Failure when the equations cannot be solved at some node.
    SolveOutcome solve(HydraulicState &s);

    const SparseSolver &matrix() const noexcept { return matrix_; }

    // Links whose status changed during the last solution, in link order: after a solution
    // that did not settle, the devices that kept it from settling.
    std::vector<std::size_t> switching_links() const;

private:
    void link_coefficients(const HydraulicState &s);
    void assemble(const HydraulicState &s);
    void valve_coefficients(const HydraulicState &s);
    double update_flows(HydraulicState &s, double relax);
    bool valve_status(HydraulicState &s);
    bool link_status(HydraulicState &s);
    bool pressure_switches(HydraulicState &s);
    bool converged(HydraulicState &s, double relerr);
    bool relieve_valve(HydraulicState &s, std::size_t node);
    bool note_change(std::size_t k, LinkStatus old, LinkStatus now) noexcept;
    void add_link(std::size_t k, double p, double y, const HydraulicState &s);
    double demand_of(const HydraulicState &s, std::size_t i) const noexcept;
    HeadLoss emitter_loss(double q, std::size_t i) const noexcept;
    template <typename State, typename Use> void for_each_outflow(State &s, Use use) const;

    const NetworkView &net_;
    StatusTolerances tol_;
    SparseSolver matrix_;
    std::vector<std::size_t> slot_; // per link: off-diagonal slot, or none when an end is fixed
    std::vector<std::size_t> valves_;
    std::vector<double> p_, y_, excess_;
    std::vector<std::uint16_t> changes_; // status changes of each link during a solution
    double max_change_ = 0.0;
    bool leaks_ = false; // some junction has pipe leakage
};

} // namespace pyqul::solver
