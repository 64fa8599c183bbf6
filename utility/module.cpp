// module.cpp - the utility module _pyqulutl: plane geometry and pipe wall shear stress.
#include "geometry.hpp"
#include "shear.hpp"

#include "module.hpp"
#include "fast.hpp"

namespace pyqul::utility {

namespace {

using namespace frame;

// Each adapter takes every input and output by pointer, in the same order as its declare<>
// argument list. It calls the plain routine and copies the result's fields into the outputs.
void adapt_dist(double *x1, double *y1, double *x2, double *y2, double *d) { *d = dist(*x1, *y1, *x2, *y2); }

void adapt_dist_p_seg(double *xp, double *yp, double *x1, double *y1, double *x2, double *y2, double *d, double *s,
                      double *l) {
    const SegmentDistance r = dist_p_seg(*xp, *yp, *x1, *y1, *x2, *y2);
    *d = r.d;
    *s = r.s;
    *l = r.l;
}

void adapt_dist_to_poly(double *xn, double *yn, double *xpoly, double *ypoly, int *nb, double *ds, double *s1,
                        double *s2) {
    // The arrays are passed through as they are, and dist_to_poly reads max(nb, 1) elements of
    // each. This relies on the vertex_count dimension described above.
    const PolylineDistance r = dist_to_poly(*xn, *yn, xpoly, ypoly, *nb);
    *ds = r.ds;
    *s1 = r.s1;
    *s2 = r.s2;
}

void adapt_split_poly_at(double *xpoly, double *ypoly, double *split, int *nb, int *ksplit, double *xsplit,
                         double *ysplit, double *totlen) {
    const PolylineSplit r = split_poly_at(xpoly, ypoly, *split, *nb);
    *ksplit = r.ksplit;
    *xsplit = r.xsplit;
    *ysplit = r.ysplit;
    *totlen = r.totlen;
}

// The shear adapters use float throughout, to match the single-precision routines and their
// arg::real and out::real parameters. The geometry adapters use double.
void adapt_shearstress(float *diamm, float *crug, float *v, float *s, float *ds) {
    const Shear r = shearstress(*diamm, *crug, *v);
    *s = r.s;
    *ds = r.ds;
}

void adapt_shearstress_raw(float *diamm, float *crug, float *v, float *s, float *ds) {
    const Shear r = shearstress_raw(*diamm, *crug, *v);
    *s = r.s;
    *ds = r.ds;
}

// A polyline's vertex count defaults to the length of `xpoly`; both arrays must hold it.
constexpr Param vertex_count = opt::dim("nb", "xpoly", DimStyle::Len, DimCheck::Within);

// The string is the name the routine is exposed under. The arg entries are inputs and the out
// entries are results, both in the adapter's parameter order.
constexpr Routine dist_routine =
    declare<adapt_dist>("dist", arg::real64("x1"), arg::real64("y1"), arg::real64("x2"), arg::real64("y2"),
                        out::real64("d"));
constexpr Routine dist_p_seg_routine =
    declare<adapt_dist_p_seg>("dist_p_seg", arg::real64("xp"), arg::real64("yp"), arg::real64("x1"),
                              arg::real64("y1"), arg::real64("x2"), arg::real64("y2"), out::real64("d"),
                              out::real64("s"), out::real64("l"));
constexpr Routine dist_to_poly_routine =
    declare<adapt_dist_to_poly>("dist_to_poly", arg::real64("xn"), arg::real64("yn"), arg::array("xpoly", 'd', "nb"),
                                arg::array("ypoly", 'd', "nb"), vertex_count, out::real64("ds"), out::real64("s1"),
                                out::real64("s2"))
        .converting("xn", "yn", "xpoly", "nb", "ypoly");
constexpr Routine split_poly_at_routine =
    declare<adapt_split_poly_at>("split_poly_at", arg::array("xpoly", 'd', "nb"), arg::array("ypoly", 'd', "nb"),
                                 arg::real64("split"), vertex_count, out::integer("ksplit"), out::real64("xsplit"),
                                 out::real64("ysplit"), out::real64("totlen"))
        .converting("xpoly", "split", "nb", "ypoly");
constexpr Routine shearstress_routine =
    declare<adapt_shearstress>("shearstress", arg::real("diamm"), arg::real("crug"), arg::real("v"), out::real("s"),
                               out::real("ds"));
constexpr Routine shearstress_raw_routine =
    declare<adapt_shearstress_raw>("shearstress_raw", arg::real("diamm"), arg::real("crug"), arg::real("v"),
                                   out::real("s"), out::real("ds"));

// Lists all six routines; the count handed on at 511 is taken from this array with std::size.
const Routine *const table[] = {&dist_routine,         &dist_p_seg_routine,  &dist_to_poly_routine,
                                &split_poly_at_routine, &shearstress_routine, &shearstress_raw_routine};

// Named "_pyqulutl" with no docstring and no method table of its own. A size of -1 means the
// module keeps no per-interpreter state.
PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_pyqulutl", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

} // namespace pyqul::utility

// CPython finds this entry point by the name PyInit_ followed by the module name, so it has to
// match "_pyqulutl" exactly.
PyMODINIT_FUNC PyInit__pyqulutl(void) {
    using namespace pyqul;
    // Passes the definition, the routine table and its size, with the last member left null.
    return frame::init_module({&utility::definition, utility::table, static_cast<int>(std::size(utility::table)), nullptr});
}
