// simulation.cpp - runs the hydraulic simulation of the engine's model and keeps its results in the project.
#include "core/simulation.hpp"

#include "core/engine.hpp"
#include "core/status.hpp"
#include "solver/extended_period.hpp"
#include "solver/failure.hpp"
#include "solver/from_model.hpp"
#include "solver/record.hpp"
#include "model/quality.hpp"
#include "solver/water_quality.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pyqul::standin {

namespace {

// Loss coefficients that the head-loss table attaches to each link, in model order.
std::vector<double> attached_losses(const Engine &engine, const model::Network &network) {
    // Every link starts with zero extra loss, so links that have no attachments keep 0.
    std::vector<double> extra(network.links().size(), 0.0);
    for (const Attachment &a : engine.head_losses().attachments()) {
        const auto link = network.links().find(a.element);
        const HeadLossEntry *entry = engine.head_losses().find(a.entry);
        if (link && entry)
            extra[*link] += static_cast<double>(entry->values[0]) * a.fittings;
    }
    return extra;
}

Status status_of(solver::FailureKind kind) {
    switch (kind) {
    case solver::FailureKind::BadPumpCurve: return Status::PumpCurveInvalid;
    case solver::FailureKind::NoPumpCurve: return Status::PumpCurveMissing;
    case solver::FailureKind::BadCurve: return Status::CurveInvalid;
    case solver::FailureKind::BadLink: return Status::LinkInvalid;
    // An ill-conditioned system has no status of its own and, like any kind without a case, is
    // reported as SolverFailure.
    case solver::FailureKind::IllConditioned: break;
    }
    return Status::SolverFailure;
}

// Records a status and its message as the engine's last error.
int report(Engine &engine, Status status, const std::string &detail) {
    // The message is the status's standard text, followed by ": detail" when a detail is given.
    std::string message = status_message(code(status));
    if (!detail.empty())
        message += ": " + detail;
    // The numeric code and the message are stored as two separate system variables, and the same
    // code is returned to the caller.
    engine.variables().set_system("LAST_STATUS", std::to_string(code(status)));
    engine.variables().set_system("LAST_ERROR", message);
    return code(status);
}

// The name of what the water-quality results hold: the chemical's name as the QUALITY option
// gives it, AGE or TRACE; empty without water quality.
std::string quality_name(const model::Settings &settings, solver::QualityKind kind) {
    switch (kind) {
    case solver::QualityKind::None: return {};
    case solver::QualityKind::Age: return "AGE";
    case solver::QualityKind::Trace: return "TRACE";
    case solver::QualityKind::Chemical: break;
    }
    return model::quality_option(settings).chemical;
}

} // namespace

int run_simulation(Engine &engine) {
    model::Project &project = engine.project();
    // Earlier results and unstable-link records are cleared before anything runs, so a run that
    // fails early leaves no stale results behind.
    project.results = {};
    auto &unstable = engine.table_walks().unstable;
    unstable.clear();
    solver::ResultStore store;
    std::string quality_held;
    std::size_t parcels = 0;
    // Keeps what was computed, also the steps before a failure.
    const auto keep = [&] {
        project.results.available = store.steps() > 0;
        // `keep` moves `store` and `quality_held` into the project; each path out of the function
        // calls it once, and it runs after the last use of both.
        project.results.store = std::move(store);
        project.results.quality = std::move(quality_held);
        project.results.quality_parcels = parcels;
    };
    try {
        const solver::NetworkView net = solver::view_of(project, attached_losses(engine, project.network));
        store = solver::ResultStore(net.nodes, net.links);
        store.reserve_steps(solver::expected_steps(net));
        solver::Simulation simulation(net);
        std::optional<solver::WaterQuality> quality;
        if (net.quality.kind != solver::QualityKind::None) {
            quality.emplace(net);
            quality_held = quality_name(project.settings, net.quality.kind);
        }
        const solver::RunOutcome outcome =
            simulation.run([&](std::int64_t t, const solver::HydraulicState &s, const solver::SolveOutcome &solved) {
                solver::record_solution(net, s, t, store);
                const std::size_t step = store.steps() - 1;
                store.set_trials(step, solved.trials);
                if (quality) {
                    quality->at_solution(t, s);
                    quality->record(store, step);
                    // The kept parcel count is the quality model's peak so far, not its count at
                    // the last step.
                    parcels = quality->peak_parcels();
                }
            });
        keep();
        // Unstable links are listed before the failure checks, so they remain available even when
        // the run ends as unbalanced or disconnected.
        for (const std::size_t k : outcome.unstable_links)
            unstable.push_back({net.link_ids[k], static_cast<int>(project.network.links()[k].kind)});
        // A halted run is reported ahead of a disconnection, and only one status is returned.
        if (outcome.halted)
            return report(engine, Status::Unbalanced, "at " + std::to_string(outcome.first_unbalanced) + " s");
        // A negative time means no junction was cut off during the run.
        if (outcome.first_cut_off >= 0)
            return report(engine, Status::Disconnected,
                          "junction '" + net.node_ids[outcome.cut_off_junction] + "' at " +
                              std::to_string(outcome.first_cut_off) + " s");
        return 0;
    } catch (const solver::Failure &failure) {
        // Steps solved before the failure are kept, so the results up to that point remain
        // readable.
        keep();
        return report(engine, status_of(failure.kind()), failure.what());
    } catch (...) {
        keep();
        return report(engine, exception_status(), "");
    }
}

} // namespace pyqul::standin
