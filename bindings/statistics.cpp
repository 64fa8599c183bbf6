// statistics.cpp - quantiles and threshold durations of result series, and a pipe's wall shear stress.
//
// The engine takes its arguments in its own order: what is analysed, the attribute, the comparison
// and threshold, the quantile levels, the element count and numbers, the result, then the lengths.
#include "binding.hpp"
#include "routines.hpp"

#include <cmath>

namespace pyqul::bindings {

using namespace frame;

namespace {

void adapt_stat_quantiles(int *typres, Text sattr, float *qtl, int *bufres, int *lres, int *nqtl, float *tabres) {
    cQuantiles(typres, sattr.data, nqtl, qtl, lres, bufres, tabres, sattr.len);
}

void adapt_stat_squantiles(Text sel, Text sattr, int *lres, float *qtl, int *nqtl, float *tabres) {
    cSQuantiles(sel.data, sattr.data, nqtl, qtl, lres, tabres, sel.len, sattr.len);
}

void adapt_stat_duration(int *typres, Text sattr, Text sop, float *seuil, int *bufres, int *lres, float *tabres) {
    cDuree_Cumulee(typres, sattr.data, sop.data, seuil, lres, bufres, tabres, sattr.len, sop.len);
}

void adapt_stat_sduration(Text sel, Text sattr, Text sop, float *seuil, int *lres, float *tabres) {
    cSDuree_Cumulee(sel.data, sattr.data, sop.data, seuil, lres, tabres, sel.len, sattr.len, sop.len);
}

// The engine takes the velocity's magnitude, and the identifier up to its zero byte.
void adapt_shearstr(Text sid, float *v, float *s, float *ds) {
    float magnitude = std::fabs(*v);
    cShearStr(sid.data, &magnitude, s, ds);
}

// A count of elements or levels defaults to the length of its array and must not exceed it.
constexpr Param count_of(const char *name, const char *array) {
    return opt::dim(name, array, DimStyle::Len, DimCheck::AtMost);
}

} // namespace

constinit const Routine stat_quantiles =
    declare<adapt_stat_quantiles>("stat_quantiles", arg::integer("typres"), arg::text("sattr"),
                                  arg::array("qtl", 'f', "nqtl"), arg::array("bufres", 'i', "lres"),
                                  count_of("lres", "bufres"), count_of("nqtl", "qtl"),
                                  out::array("tabres", 'f', "lres", "nqtl"))
        .converting("typres", "sattr", "qtl", "bufres", "nqtl", "lres");
constinit const Routine stat_squantiles =
    declare<adapt_stat_squantiles>("stat_squantiles", arg::text("sel"), arg::text("sattr"), arg::integer("lres"),
                                   arg::array("qtl", 'f', "nqtl"), count_of("nqtl", "qtl"),
                                   out::array("tabres", 'f', "lres", "nqtl"));
constinit const Routine stat_duration =
    declare<adapt_stat_duration>("stat_duration", arg::integer("typres"), arg::text("sattr"), arg::text("sop"),
                                 arg::real("seuil"), arg::array("bufres", 'i', "lres"), count_of("lres", "bufres"),
                                 out::array("tabres", 'f', "lres"));
constinit const Routine stat_sduration =
    declare<adapt_stat_sduration>("stat_sduration", arg::text("sel"), arg::text("sattr"), arg::text("sop"),
                                  arg::real("seuil"), arg::integer("lres"), out::array("tabres", 'f', "lres"));
constinit const Routine shearstr =
    declare<adapt_shearstr>("shearstr", arg::text("sid"), arg::real("v"), out::real("s"), out::real("ds"));

} // namespace pyqul::bindings
