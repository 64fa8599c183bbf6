// simulation.cpp - engine calls that run the simulation and read result and measured time series.
#include "engine.h"

#include "core/engine.hpp"
#include "core/result_series.hpp"
#include "core/simulation.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/walk.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
namespace model = pyqul::model;
using walk::put;

namespace {

int stored_steps() { return static_cast<int>(result_times(engine().project()).size()); }

probe::Params series_params(int *typelt, char *sid, char *sattr, int *nbval, float *vec_tim, float *vec_val,
                            float *fixed_interval, int len_sid, int len_sattr) {
    const int count = probe::count_of(nbval);
    return {probe::value("typelt", typelt),   probe::text("sid", sid, len_sid),
            probe::text("sattr", sattr, len_sattr), probe::value("nbval", nbval),
            probe::array("vec_tim", vec_tim, count), probe::array("vec_val", vec_val, count),
            probe::value("fixed_interval", fixed_interval)};
}

// The measured series of an element attribute; empty when the model holds none.
std::vector<Point> measured_series(int typelt, std::string_view sid, std::string_view sattr) {
    const model::Network &network = engine().project().network;
    const auto type = model::element_type_from_code(typelt);
    if (!type)
        throw model::ModelError(model::Status::UnknownElementType, std::to_string(typelt));
    const auto element = model::find_element(network, *type, sid);
    if (!element)
        throw model::ModelError(model::is_node_type(*type) ? model::Status::UnknownNode : model::Status::UnknownLink,
                                std::string(sid));
    const model::AttributeInfo *info = model::find_attribute(sattr);
    if (!info)
        throw model::ModelError(model::Status::UnknownAttribute, std::string(sattr));
    const model::MeasuredSeries *series = network.find_series(element->family, sid, static_cast<int>(info->id));
    return series ? series->points : std::vector<Point>{};
}

} // namespace

extern "C" {

// Runs the simulation of the loaded model; 0, or the status of the failure.
PYQUL_ENGINE_FN(int, SolveH)(void) {
    return probe::route<int>("SolveH", [] { return probe::Params{}; }, [] { return run_simulation(engine()); });
}

// The number of points of a result series: the stored steps, 0 without results.
PYQUL_ENGINE_FN(int, GetNbValProfilResultat)(void) {
    return probe::route<int>("GetNbValProfilResultat", [] { return probe::Params{}; }, stored_steps);
}

// Writes the first and last stored times (seconds, 0 without results); returns the stored steps.
PYQUL_ENGINE_FN(int, GetDateMinMax)(float *tmin, float *tmax) {
    return probe::route<int>(
        "GetDateMinMax", [&] { return probe::Params{probe::value("tmin", tmin), probe::value("tmax", tmax)}; },
        [&] {
            const auto times = result_times(engine().project());
            put(tmin, times.empty() ? 0.0f : static_cast<float>(times.front()));
            put(tmax, times.empty() ? 0.0f : static_cast<float>(times.back()));
            return static_cast<int>(times.size());
        });
}

// Writes the latest time of the water-quality series of the elements of type typelt and returns
// their number of points: one per stored step, 0 (and time 0) without water-quality results.
// Minus the status for an unknown type.
PYQUL_ENGINE_FN(int, GetWQTSInfo)(int *typelt, float *tmax) {
    return probe::route<int>(
        "GetWQTSInfo", [&] { return probe::Params{probe::value("typelt", typelt), probe::value("tmax", tmax)}; },
        [&] {
            put(tmax, 0.0f);
            if (typelt == nullptr)
                return -code(Status::NullArgument);
            if (!model::element_type_from_code(*typelt))
                return -code(model::Status::UnknownElementType);
            const auto &project = engine().project();
            const auto times = result_times(project);
            if (project.results.quality.empty() || times.empty())
                return 0;
            put(tmax, static_cast<float>(times.back()));
            return static_cast<int>(times.size());
        });
}

// Writes the simulated series of an element attribute (every stored step, or resampled every
// *fixed_interval seconds); returns the points written, or minus the status.
PYQUL_ENGINE_FN(int, TSValbyId)(int *typelt, char *sid, char *sattr, int *nbval, float *vec_tim, float *vec_val,
                                float *fixed_interval, int len_sid, int len_sattr) {
    return probe::route<int>(
        "TSValbyId",
        [&] { return series_params(typelt, sid, sattr, nbval, vec_tim, vec_val, fixed_interval, len_sid, len_sattr); },
        [&] {
            if (typelt == nullptr || nbval == nullptr || fixed_interval == nullptr)
                return -code(Status::NullArgument);
            return points_or_failure([&] {
                const auto &project = engine().project();
                const SeriesSource source =
                    find_source(project.network, *typelt, text_arg(sid, len_sid), text_arg(sattr, len_sattr));
                if (!(*fixed_interval > 0.0f))
                    return write_stored_series(project, source, *nbval, vec_tim, vec_val);
                return write_series(simulated_series(project, source), *fixed_interval, *nbval, vec_tim, vec_val);
            });
        });
}

// The number of points of the measured series of an element attribute; 0 when there is none.
PYQUL_ENGINE_FN(int, NbMesbyId)(int *typelt, char *sid, char *sattr, int len_sid, int len_sattr) {
    return probe::route<int>(
        "NbMesbyId",
        [&] {
            return probe::Params{probe::value("typelt", typelt), probe::text("sid", sid, len_sid),
                                 probe::text("sattr", sattr, len_sattr)};
        },
        [&] {
            if (typelt == nullptr)
                return 0;
            const int count = points_or_failure([&] {
                return static_cast<int>(
                    measured_series(*typelt, text_arg(sid, len_sid), text_arg(sattr, len_sattr)).size());
            });
            return count > 0 ? count : 0;
        });
}

// As TSValbyId, for the measured series.
PYQUL_ENGINE_FN(int, TSMesbyId)(int *typelt, char *sid, char *sattr, int *nbval, float *vec_tim, float *vec_val,
                                float *fixed_interval, int len_sid, int len_sattr) {
    return probe::route<int>(
        "TSMesbyId",
        [&] { return series_params(typelt, sid, sattr, nbval, vec_tim, vec_val, fixed_interval, len_sid, len_sattr); },
        [&] {
            if (typelt == nullptr || nbval == nullptr || fixed_interval == nullptr)
                return -code(Status::NullArgument);
            return points_or_failure([&] {
                return write_series(measured_series(*typelt, text_arg(sid, len_sid), text_arg(sattr, len_sattr)),
                                    *fixed_interval, *nbval, vec_tim, vec_val);
            });
        });
}

// The number of hydraulic time steps: every one is stored.
PYQUL_ENGINE_FN(int, GetNbTimeSteps)(void) {
    return probe::route<int>("GetNbTimeSteps", [] { return probe::Params{}; }, stored_steps);
}

} // extern "C"
