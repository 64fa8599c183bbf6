// calibration.cpp - engine calls that set the calibration thresholds, rate measured elements
// and read the inverse-problem results.
#include "engine.h"

#include <string_view>

#include "core/engine.hpp"
#include "core/result_series.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/walk.hpp"
#include "model/access.hpp"
#include "model/status.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
namespace model = pyqul::model;
using walk::put;

namespace {

// Rates the measured series of rank `rank` (0 the element's first, in model order) of the
// element `sid` of type `typelt`, writing the deviation to *val and the class to *ival.
int rate_element(int typelt, std::string_view sid, int rank, float *val, int *ival) {
    put(val, 0.0f);
    put(ival, 0);
    const auto type = model::element_type_from_code(typelt);
    if (!type)
        return code(model::Status::UnknownElementType);
    const auto &project = engine().project();
    const auto ref = model::find_element(project.network, *type, sid);
    if (!ref)
        return code(model::is_node_type(*type) ? model::Status::UnknownNode : model::Status::UnknownLink);
    int seen = 0;
    for (const auto &series : project.network.series) {
        if (series.family != ref->family || series.element != sid || seen++ != rank)
            continue;
        // A measured attribute that no simulation keeps has nothing to compare with.
        const model::AttributeInfo *attr = model::attribute_by_index(series.attribute);
        const auto column = attr ? model::column_of(attr->id, ref->family) : std::nullopt;
        const std::vector<model::Measurement> simulated =
            column ? simulated_series(project, {*ref, *column, attr->id}) : std::vector<model::Measurement>{};
        const Indicator indicator = rate(series.points, simulated, engine().calibration().thresholds());
        put(val, indicator.value);
        put(ival, indicator.level);
        return code(model::Status::Ok);
    }
    return code(model::Status::UnknownSeries);
}

} // namespace

extern "C" {

// Replaces the indicator class bounds (good, fair, poor); 210 keeps the old ones when they
// are not finite or not 0 <= good <= fair <= poor.
PYQUL_ENGINE_FN(int, cSetIndCal)(float *seuilb, float *seuiln, float *seuilr) {
    return probe::route<int>(
        "cSetIndCal",
        [&] {
            return probe::Params{probe::value("seuilb", seuilb), probe::value("seuiln", seuiln),
                                 probe::value("seuilr", seuilr)};
        },
        [&] {
            if (seuilb == nullptr || seuiln == nullptr || seuilr == nullptr)
                return code(Status::NullArgument);
            return code(engine().calibration().set_thresholds(*seuilb, *seuiln, *seuilr));
        });
}

// Writes the calibration indicator of a measured series of an element: *val the mean
// absolute deviation of the simulated values from the measured ones, *ival its class (1 good
// to 4 bad), both 0 while there is nothing simulated to compare (no results, or an attribute
// that no simulation keeps). *rank_bn picks the element's series (0 its first). 401, 301/302
// and 311 for an unknown type, element or rank.
#if PYQUL_FEATURE_LEVEL >= 2022
PYQUL_ENGINE_FN(int, GetIndCal)(int *typelt, char *sid, int *rank_bn, float *val, int *ival, int len_sid) {
    return probe::route<int>(
        "GetIndCal",
        [&] {
            return probe::Params{probe::value("typelt", typelt), probe::text("sid", sid, len_sid),
                                 probe::value("rank_bn", rank_bn), probe::value("val", val),
                                 probe::value("ival", ival)};
        },
        [&] {
            if (typelt == nullptr || rank_bn == nullptr)
                return code(Status::NullArgument);
            return rate_element(*typelt, text_arg(sid, len_sid), *rank_bn, val, ival);
        });
}
#else
// Before level 2022 the call takes no rank and rates the element's first series.
PYQUL_ENGINE_FN(int, GetIndCal)(int *typelt, char *sid, float *val, int *ival, int len_sid) {
    return probe::route<int>(
        "GetIndCal",
        [&] {
            return probe::Params{probe::value("typelt", typelt), probe::text("sid", sid, len_sid),
                                 probe::value("val", val), probe::value("ival", ival)};
        },
        [&] {
            if (typelt == nullptr)
                return code(Status::NullArgument);
            return rate_element(*typelt, text_arg(sid, len_sid), 0, val, ival);
        });
}
#endif

// Writes the summary of the last inverse-problem run; zeros while none has run.
PYQUL_ENGINE_FN(int, Retrova_Summary)(int *iter, int *iter100, float *fobjmin, float *fobj100, float *fobj0,
                                      float *flambda) {
    return probe::route<int>(
        "Retrova_Summary",
        [&] {
            return probe::Params{probe::value("iter", iter),       probe::value("iter100", iter100),
                                 probe::value("fobjmin", fobjmin), probe::value("fobj100", fobj100),
                                 probe::value("fobj0", fobj0),     probe::value("flambda", flambda)};
        },
        [&] {
            const InverseSummary &summary = engine().calibration().summary();
            put(iter, summary.iterations);
            put(iter100, summary.iterations100);
            put(fobjmin, summary.fobjmin);
            put(fobj100, summary.fobj100);
            put(fobj0, summary.fobj0);
            put(flambda, summary.lambda);
            return code(Status::Ok);
        });
}

#if PYQUL_FEATURE_LEVEL >= 2022
// The number of calibration variables of a type (its two characters, trailing blanks dropped).
PYQUL_ENGINE_FN(int, Retrova_Var_Type_Count)(char *stype, int len_stype) {
    return probe::route<int>(
        "Retrova_Var_Type_Count", [&] { return probe::Params{probe::text("stype", stype, len_stype)}; },
        [&] { return engine().calibration().count(text_arg(stype, len_stype)); });
}

// Writes the variable at 1-based position *vpos among those of a type: its element number,
// value and change. A position outside them writes zeros and gives 406.
PYQUL_ENGINE_FN(int, Retrova_Variable)(char *vtype, int *vpos, int *num, float *vval, float *delta, int len_vtype) {
    return probe::route<int>(
        "Retrova_Variable",
        [&] {
            return probe::Params{probe::text("vtype", vtype, len_vtype), probe::value("vpos", vpos),
                                 probe::value("num", num), probe::value("vval", vval), probe::value("delta", delta)};
        },
        [&] {
            const InverseVariable *variable =
                vpos ? engine().calibration().variable(text_arg(vtype, len_vtype), *vpos) : nullptr;
            put(num, variable ? variable->number : 0);
            put(vval, variable ? variable->value : 0.0f);
            put(delta, variable ? variable->delta : 0.0f);
            return code(variable ? model::Status::Ok : model::Status::BadElementNumber);
        });
}
#endif

} // extern "C"
