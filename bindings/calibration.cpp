// calibration.cpp - calibration thresholds and indicators, and the inverse-problem results.
#include "adjust.hpp"
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;

namespace {

// The three thresholds reach the engine through the wrapper's own pointers, with no copies or
// adjustment in between.
void adapt_defcalind(float *seuilb, float *seuiln, float *seuilr) { cSetIndCal(seuilb, seuiln, seuilr); }

// From level 2022 the engine rates the series of a rank; an absent rank arrives here as 0.
#if PYQUL_FEATURE_LEVEL >= 2022
void adapt_getcalind(int *typelt, Text sid, int *rank_bn, float *val, int *ival) {
    // The identifier's length goes last, after both results, as a separate int. The engine writes
    // val and ival.
    GetIndCal(typelt, sid.data, rank_bn, val, ival, sid.len);
}
#else
// This form has no rank and is used below level 2022; the getcalind declaration under the same
// condition drops opt::integer("rank_bn") to match.
void adapt_getcalind(int *typelt, Text sid, float *val, int *ival) { GetIndCal(typelt, sid.data, val, ival, sid.len); }
#endif

void adapt_inv_summary(int *iter, int *iter100, float *fobjmin, float *fobj100, float *fobj0, float *flambda) {
    // The engine writes all six results and this adapter reads none of them, so each one is
    // declared out:: below.
    Retrova_Summary(iter, iter100, fobjmin, fobj100, fobj0, flambda);
}

#if PYQUL_FEATURE_LEVEL >= 2022
// The count is Retrova_Var_Type_Count's return value, not an output argument, so it is stored into
// vcount here. The type text is declared 2 characters long.
void adapt_inv_var_type_count(Text stype, int *vcount) { *vcount = Retrova_Var_Type_Count(stype.data, stype.len); }

// The engine counts positions from 1, scripts from 0; the caller's vpos stays as it is.
void adapt_inv_variable(Text vtype, int *vpos, int *num, float *vval, float *delta) {
    // Only a copy is incremented. A vpos of 0 reaches the engine as 1, and a vpos of INT_MAX wraps
    // to INT_MIN.
    int position = engine_position(*vpos);
    Retrova_Variable(vtype.data, &position, num, vval, delta, vtype.len);
}
#endif

} // namespace

// Each declaration lists parameters in the adapter's own order: arg:: entries are inputs, opt::
// ones may be left out, and out:: ones are results the adapter writes.
constinit const Routine defcalind =
    declare<adapt_defcalind>("defcalind", arg::real("seuilb"), arg::real("seuiln"), arg::real("seuilr"));
#if PYQUL_FEATURE_LEVEL >= 2022
constinit const Routine getcalind = declare<adapt_getcalind>("getcalind", arg::integer("typelt"), arg::text("sid"),
                                                             opt::integer("rank_bn"), out::real("val"),
                                                             out::integer("ival"));
#else
constinit const Routine getcalind = declare<adapt_getcalind>("getcalind", arg::integer("typelt"), arg::text("sid"),
                                                             out::real("val"), out::integer("ival"));
#endif
constinit const Routine inv_summary =
    declare<adapt_inv_summary>("inv_summary", out::integer("iter"), out::integer("iter100"), out::real("fobjmin"),
                               out::real("fobj100"), out::real("fobj0"), out::real("flambda"));
#if PYQUL_FEATURE_LEVEL >= 2022
// stype is declared 2 characters wide, so the engine receives that width as stype.len.
constinit const Routine inv_var_type_count =
    declare<adapt_inv_var_type_count>("inv_var_type_count", arg::text("stype", 2), out::integer("vcount"));
constinit const Routine inv_variable =
    declare<adapt_inv_variable>("inv_variable", arg::text("vtype", 2), arg::integer("vpos"), out::integer("num"),
                                out::real("vval"), out::real("delta"));
#endif

} // namespace pyqul::bindings
