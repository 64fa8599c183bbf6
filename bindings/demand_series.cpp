// demand_series.cpp - demand series by code (and zone) and device series, each a count-then-fill pair.
#include "adjust.hpp"
#include "binding.hpp"
#include "routines.hpp"

#include <algorithm>
#include <cstring>

namespace pyqul::bindings {

using namespace frame;

namespace {

// Length of the attribute name that device series pass to the engine.
constexpr int device_attr_len = 4;

// The engine writes demands in hundredths: every one of the caller's `count` values is scaled
// to the demand unit, whatever number of points the engine reports.
void scale_demands(float *values, int count) {
    for (int k = 0; k < count; ++k) values[k] *= hundredth;
}

void adapt_demand_tslen(Text scode, int *nbval) { NBTSDemand(scode.data, nbval, scode.len); }

void adapt_demand_ts(Text scode, int *nbval, float *vec_tim, float *vec_val, int *vec_len, int *mode) {
    const int count = *nbval;
    *vec_len = TSDemand(scode.data, nbval, vec_tim, vec_val, mode, scode.len);
    scale_demands(vec_val, count);
}

#if PYQUL_FEATURE_LEVEL >= 2021
void adapt_demandcz_tslen(Text scode, Text szone, int *nbval) {
    NBTSDemandCZ(scode.data, szone.data, nbval, scode.len, szone.len);
}

void adapt_demandcz_ts(Text scode, Text szone, int *nbval, float *vec_tim, float *vec_val, int *vec_len, int *mode) {
    const int count = *nbval;
    *vec_len = TSDemandCZ(scode.data, szone.data, nbval, vec_tim, vec_val, mode, scode.len, szone.len);
    scale_demands(vec_val, count);
}
#endif

void adapt_device_tslen(Text sid, Text sattr, int *nbval) {
    NBTSDevice(sid.data, sattr.data, nbval, sid.len, sattr.len);
}

// The attribute name reaches the engine as exactly 4 characters: cut, or blank-filled.
void adapt_device_ts(Text sid, int *nbval, float *fixed_interval, Text sattr, float *vec_tim, float *vec_val,
                     int *vec_len, int *mode) {
    float interval = positive_interval(*fixed_interval);
    char attr[device_attr_len + 1] = {' ', ' ', ' ', ' ', '\0'};
    std::memcpy(attr, sattr.data, static_cast<std::size_t>(std::clamp(sattr.len, 0, device_attr_len)));
    *vec_len = TSDevice(sid.data, attr, nbval, &interval, vec_tim, vec_val, mode, sid.len, device_attr_len);
}

} // namespace

constinit const Routine demand_tslen =
    declare<adapt_demand_tslen>("demand_tslen", arg::text("scode"), out::integer("nbval"));
#if PYQUL_FEATURE_LEVEL >= 2021
constinit const Routine demandcz_tslen =
    declare<adapt_demandcz_tslen>("demandcz_tslen", arg::text("scode"), arg::text("szone"), out::integer("nbval"));
#endif
constinit const Routine demand_ts =
    declare<adapt_demand_ts>("demand_ts", arg::text("scode"), arg::integer("nbval"),
                             out::array("vec_tim", 'f', "nbval"), out::array("vec_val", 'f', "nbval"),
                             out::integer("vec_len"), out::integer("mode"));
#if PYQUL_FEATURE_LEVEL >= 2021
constinit const Routine demandcz_ts =
    declare<adapt_demandcz_ts>("demandcz_ts", arg::text("scode"), arg::text("szone"), arg::integer("nbval"),
                               out::array("vec_tim", 'f', "nbval"), out::array("vec_val", 'f', "nbval"),
                               out::integer("vec_len"), out::integer("mode"));
#endif
constinit const Routine device_tslen =
    declare<adapt_device_tslen>("device_tslen", arg::text("sid"), opt::text("sattr"), out::integer("nbval"));
constinit const Routine device_ts =
    declare<adapt_device_ts>("device_ts", arg::text("sid"), arg::integer("nbval"), opt::real("fixed_interval"),
                             opt::text("sattr"), out::array("vec_tim", 'f', "nbval"),
                             out::array("vec_val", 'f', "nbval"), out::integer("vec_len"), out::integer("mode"));

} // namespace pyqul::bindings
