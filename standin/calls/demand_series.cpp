// demand_series.cpp - engine calls that read demand series by code (and zone) and device series.
#include "engine.h"

#include <string>

#include "core/demand_series.hpp"
#include "core/demands.hpp"
#include "core/engine.hpp"
#include "core/result_series.hpp"
#include "core/status.hpp"
#include "core/text.hpp"
#include "core/walk.hpp"
#include "model/attributes.hpp"
#include "model/text.hpp"
#include "probe/probe.hpp"

using namespace pyqul::standin;
namespace model = pyqul::model;
using walk::put;

namespace {

// Characters of an attribute name that device series compare when the name is not whole.
constexpr std::size_t device_name_len = 4;

// The attribute of a device series: its keyword or long name, or the link attribute whose long
// name begins with its first 4 characters (what reaches the engine of a longer name); STATUS
// when empty.
const model::AttributeInfo &device_attribute(std::string_view name) {
    if (name.empty())
        return *model::attribute_by_index(static_cast<int>(model::AttrId::Status));
    const model::AttributeInfo *exact = model::find_attribute(name);
    if (exact && model::applies_to_type(*exact, model::ElementType::Link))
        return *exact;
    if (name.size() >= device_name_len)
        for (const model::AttributeInfo &info : model::attribute_table())
            if (info.name.size() >= device_name_len && model::applies_to_type(info, model::ElementType::Link) &&
                model::iequals(info.name.substr(0, device_name_len), name.substr(0, device_name_len)))
                return info;
    if (exact)
        return *exact;
    throw model::ModelError(model::Status::UnknownAttribute, std::string(name));
}

// The series source of a device: link `sid` and its attribute.
SeriesSource device_source(std::string_view sid, std::string_view sattr) {
    const model::Network &network = engine().project().network;
    const auto link = model::find_element(network, model::ElementType::Link, sid);
    if (!link)
        throw model::ModelError(model::Status::UnknownLink, std::string(sid));
    return source_of(network, *link, device_attribute(sattr));
}

// Writes a count through `nbval`: the points `count()` finds, 0 on failure; returns the status.
template <class Count> int write_count(int *nbval, Count &&count) {
    put(nbval, 0);
    return code(model::guarded([&] { put(nbval, count()); }).status);
}

// Writes a demand series and the demand model (0 demand-driven, 1 pressure-dependent).
int write_demands(std::string_view scode, std::string_view szone, int *nbval, float *vec_tim, float *vec_val,
                  int *mode) {
    const auto &project = engine().project();
    put(mode, code_pressure_status(project.settings));
    if (nbval == nullptr)
        return -code(Status::NullArgument);
    return points_or_failure(
        [&] { return write_series(code_demand_series(project, scode, szone), 0.0f, *nbval, vec_tim, vec_val); });
}

probe::Params demand_params(char *scode, char *szone, int *nbval, float *vec_tim, float *vec_val, int *mode,
                            int len_scode, int len_szone) {
    const int count = probe::count_of(nbval);
    probe::Params params{probe::text("scode", scode, len_scode)};
    if (szone != nullptr)
        params.push_back(probe::text("szone", szone, len_szone));
    params.insert(params.end(), {probe::value("nbval", nbval), probe::array("vec_tim", vec_tim, count),
                                 probe::array("vec_val", vec_val, count), probe::value("mode", mode)});
    return params;
}

} // namespace

extern "C" {

// Writes to *nbval the number of points of the demand series of a code (the stored steps).
PYQUL_ENGINE_FN(int, NBTSDemand)(char *scode, int *nbval, int len_scode) {
    return probe::route<int>(
        "NBTSDemand",
        [&] { return probe::Params{probe::text("scode", scode, len_scode), probe::value("nbval", nbval)}; },
        [&] {
            return write_count(nbval, [&] {
                return code_demand_series(engine().project(), text_arg(scode, len_scode), {}).size();
            });
        });
}

// Writes the demand series of a code over the model, in hundredths of the flow unit.
PYQUL_ENGINE_FN(int, TSDemand)(char *scode, int *nbval, float *vec_tim, float *vec_val, int *mode, int len_scode) {
    return probe::route<int>(
        "TSDemand", [&] { return demand_params(scode, nullptr, nbval, vec_tim, vec_val, mode, len_scode, 0); },
        [&] { return write_demands(text_arg(scode, len_scode), {}, nbval, vec_tim, vec_val, mode); });
}

#if PYQUL_FEATURE_LEVEL >= 2021
// As NBTSDemand, over the junctions of a zone (every junction for the empty zone).
PYQUL_ENGINE_FN(int, NBTSDemandCZ)(char *scode, char *szone, int *nbval, int len_scode, int len_szone) {
    return probe::route<int>(
        "NBTSDemandCZ",
        [&] {
            return probe::Params{probe::text("scode", scode, len_scode), probe::text("szone", szone, len_szone),
                                 probe::value("nbval", nbval)};
        },
        [&] {
            return write_count(nbval, [&] {
                return code_demand_series(engine().project(), text_arg(scode, len_scode), text_arg(szone, len_szone))
                    .size();
            });
        });
}

// As TSDemand, over the junctions of a zone.
PYQUL_ENGINE_FN(int, TSDemandCZ)(char *scode, char *szone, int *nbval, float *vec_tim, float *vec_val, int *mode,
                                 int len_scode, int len_szone) {
    return probe::route<int>(
        "TSDemandCZ",
        [&] { return demand_params(scode, szone, nbval, vec_tim, vec_val, mode, len_scode, len_szone); },
        [&] {
            return write_demands(text_arg(scode, len_scode), text_arg(szone, len_szone), nbval, vec_tim, vec_val,
                                 mode);
        });
}
#endif

// Writes to *nbval the number of points of a device series (the stored steps).
PYQUL_ENGINE_FN(int, NBTSDevice)(char *sid, char *sattr, int *nbval, int len_sid, int len_sattr) {
    return probe::route<int>(
        "NBTSDevice",
        [&] {
            return probe::Params{probe::text("sid", sid, len_sid), probe::text("sattr", sattr, len_sattr),
                                 probe::value("nbval", nbval)};
        },
        [&] {
            return write_count(nbval, [&] {
                const SeriesSource source = device_source(text_arg(sid, len_sid), text_arg(sattr, len_sattr));
                return simulated_values(engine().project(), source).size();
            });
        });
}

// Writes the series of a device attribute (every stored step, or every *fixed_interval
// seconds) and the device's link kind code in *mode; returns the points written or minus the status.
PYQUL_ENGINE_FN(int, TSDevice)(char *sid, char *sattr, int *nbval, float *fixed_interval, float *vec_tim,
                               float *vec_val, int *mode, int len_sid, int len_sattr) {
    return probe::route<int>(
        "TSDevice",
        [&] {
            const int count = probe::count_of(nbval);
            return probe::Params{probe::text("sid", sid, len_sid),
                                 probe::text("sattr", sattr, len_sattr),
                                 probe::value("nbval", nbval),
                                 probe::value("fixed_interval", fixed_interval),
                                 probe::array("vec_tim", vec_tim, count),
                                 probe::array("vec_val", vec_val, count),
                                 probe::value("mode", mode)};
        },
        [&] {
            put(mode, 0);
            if (nbval == nullptr || fixed_interval == nullptr)
                return -code(Status::NullArgument);
            return points_or_failure([&] {
                const auto &project = engine().project();
                const SeriesSource source = device_source(text_arg(sid, len_sid), text_arg(sattr, len_sattr));
                put(mode, static_cast<int>(project.network.links()[source.element.pos].kind));
                return write_series(simulated_series(project, source), *fixed_interval, *nbval, vec_tim, vec_val);
            });
        });
}

} // extern "C"
