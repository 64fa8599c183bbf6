// simulation.cpp - the simulation run, result and measured time series, and their time bounds.
#include "adjust.hpp"
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;

namespace {

// istat is SolveH's return as it stands, with no mapping of success or failure.
void adapt_simulh(int *istat) { *istat = SolveH(); }

void adapt_tslen(int *nbval) { *nbval = GetNbValProfilResultat(); }

// nbval is GetDateMinMax's return; both bounds pass through round_to_hundredths only after the
// engine has written them.
void adapt_tsinterv(float *tmin, float *tmax, int *nbval) {
    *nbval = GetDateMinMax(tmin, tmax);
    *tmin = round_to_hundredths(*tmin);
    *tmax = round_to_hundredths(*tmax);
}

void adapt_wqtsinfo(int *typelt, int *nbval, float *tmax) {
    // Starting at 0.0 gives round_to_hundredths a defined value even when the engine does not
    // write the latest time.
    float latest = 0.0f;
    *nbval = GetWQTSInfo(typelt, &latest);
    *tmax = round_to_hundredths(latest);
}

// The series readers share their arguments: element, attribute, size and fixed interval.
using SeriesCall = int(PYQUL_ENGINE_CALL *)(int *, char *, char *, int *, float *, float *, float *, int, int);

// The engine call is a template argument, so ts and ms each get their own adapter; nbval is the
// allocated length of vec_tim and vec_val, and the engine's return becomes vec_len.
template <SeriesCall Read>
void adapt_series(int *typelt, Text sid, Text sattr, int *nbval, float *fixed_interval, float *vec_tim, float *vec_val,
                  int *vec_len) {
    // The engine receives the address of this local, so it sees the adjusted interval and can
    // never write back into the caller's fixed_interval.
    float interval = positive_interval(*fixed_interval);
    *vec_len = Read(typelt, sid.data, sattr.data, nbval, vec_tim, vec_val, &interval, sid.len, sattr.len);
}

void adapt_mslen(int *typelt, Text sid, Text sattr, int *nbval) {
    *nbval = NbMesbyId(typelt, sid.data, sattr.data, sid.len, sattr.len);
}

void adapt_hstepcount(int *nbhs) { *nbhs = GetNbTimeSteps(); }

// `ts` and `ms` differ only in the engine call they make.
template <SeriesCall Read> constexpr Routine series_reader(const char *name) {
    // fixed_interval is optional, so a call may leave it out and rely on the default the frame
    // supplies before positive_interval adjusts it.
    return declare<adapt_series<Read>>(name, arg::integer("typelt"), arg::text("sid"), arg::text("sattr"),
                                       arg::integer("nbval"), opt::real("fixed_interval"),
                                       out::array("vec_tim", 'f', "nbval"), out::array("vec_val", 'f', "nbval"),
                                       out::integer("vec_len"));
}

} // namespace

constinit const Routine simulh = declare<adapt_simulh>("simulh", out::integer("istat"));
constinit const Routine tslen = declare<adapt_tslen>("tslen", out::integer("nbval"));
constinit const Routine tsinterv =
    declare<adapt_tsinterv>("tsinterv", out::real("tmin"), out::real("tmax"), out::integer("nbval"));
constinit const Routine wqtsinfo =
    declare<adapt_wqtsinfo>("wqtsinfo", arg::integer("typelt"), out::integer("nbval"), out::real("tmax"));
constinit const Routine ts = series_reader<TSValbyId>("ts");
constinit const Routine mslen = declare<adapt_mslen>("mslen", arg::integer("typelt"), arg::text("sid"),
                                                     arg::text("sattr"), out::integer("nbval"));
constinit const Routine ms = series_reader<TSMesbyId>("ms");
constinit const Routine hstepcount = declare<adapt_hstepcount>("hstepcount", out::integer("nbhs"));

} // namespace pyqul::bindings
