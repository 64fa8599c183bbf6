// selections.cpp - named selections, node coordinates and link geometry.
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;

namespace {

// The element type code of links, under which a link identifier is looked up.
constexpr int link_type = 1;

void adapt_nodexyz(Text sid, double *x, double *y, float *z, float *dz) { NodePosbyID(sid.data, x, y, z, dz, sid.len); }

// A selection the engine refuses has no elements, whatever count the engine wrote.
void adapt_getselectlen(Text sname, int *nbelt, int *typelt) {
    if (SelectLen(sname.data, nbelt, typelt, sname.len) != 0) *nbelt = 0;
}

void adapt_getselect(int *nbelt, int *selbuf) { Selection(nbelt, selbuf); }

// Points of the link's polyline: its bends and its two ends; 0 for an identifier of no link.
void adapt_branchxylen(Text sid, int *nbval) {
    int typelt = link_type;
    int number = 0;
    GetElementIndex(&typelt, sid.data, &number, sid.len);
    *nbval = number < 1 ? 0 : GetNbCoudes(&number) + 2;
}

void adapt_branchxyzv(Text sid, Text attr, int *nbval, double *xb, double *yb, float *zb, float *vb, int *nbpts) {
    *nbpts = LinkXYZV(sid.data, attr.data, nbval, xb, yb, zb, vb, sid.len, attr.len);
}

void adapt_bbox(Text sid, double *xmin, double *xmax, double *ymin, double *ymax, int *iret) {
    *iret = LinkBBox(sid.data, xmin, xmax, ymin, ymax, sid.len);
}

void adapt_branchxyzdv(Text sid, Text attr, int *nbval, double *xb, double *yb, float *zb, float *vb, int *nbpts) {
    *nbpts = LinkXYZDV(sid.data, attr.data, nbval, xb, yb, zb, vb, sid.len, attr.len);
}

// The length is measured here, as the identifier without its trailing blanks.
void adapt_symmetric_node(Text sid, Text sids, int *lnid) {
    GetSymmetricNodeID(sid.data, sids.data, sid.len, sids.len);
    int len = sids.len;
    while (len > 0 && sids.data[len - 1] == ' ') --len;
    *lnid = len;
}

// A failure the engine flags reads -1.0 in all three results, whatever it wrote.
void adapt_distlink(Text sid, double *xp, double *yp, double *d, double *s1, double *s2) {
    int flag = 0;
    GetDistLink(sid.data, xp, yp, d, s1, s2, &flag, sid.len);
    if (flag != 0) *d = *s1 = *s2 = -1.0;
}

} // namespace

constinit const Routine nodexyz = declare<adapt_nodexyz>("nodexyz", arg::text("sid"), out::real64("x"),
                                                         out::real64("y"), out::real("z"), out::real("dz"));
constinit const Routine getselectlen = declare<adapt_getselectlen>("getselectlen", arg::text("sname"),
                                                                   out::integer("nbelt"), out::integer("typelt"));
constinit const Routine getselect =
    declare<adapt_getselect>("getselect", arg::integer("nbelt"), out::array("selbuf", 'i', "nbelt"));
constinit const Routine branchxylen =
    declare<adapt_branchxylen>("branchxylen", arg::text("sid"), out::integer("nbval"));
constinit const Routine branchxyzv =
    declare<adapt_branchxyzv>("branchxyzv", arg::text("sid"), arg::text("attr"), arg::integer("nbval"),
                              out::array("xb", 'd', "nbval"), out::array("yb", 'd', "nbval"),
                              out::array("zb", 'f', "nbval"), out::array("vb", 'f', "nbval"), out::integer("nbpts"));
constinit const Routine bbox =
    declare<adapt_bbox>("bbox", arg::text("sid"), out::real64("xmin"), out::real64("xmax"), out::real64("ymin"),
                        out::real64("ymax"), out::integer("iret"));
constinit const Routine branchxyzdv =
    declare<adapt_branchxyzdv>("branchxyzdv", arg::text("sid"), arg::text("attr"), arg::integer("nbval"),
                               out::array("xb", 'd', "nbval"), out::array("yb", 'd', "nbval"),
                               out::array("zb", 'f', "nbval"), out::array("vb", 'f', "nbval"), out::integer("nbpts"));
constinit const Routine symmetric_node = declare<adapt_symmetric_node>("symmetric_node", arg::text("sid"),
                                                                       out::text("sids", 18), out::integer("lnid"));
constinit const Routine distlink =
    declare<adapt_distlink>("distlink", arg::text("sid"), arg::real64("xp"), arg::real64("yp"), out::real64("d"),
                            out::real64("s1"), out::real64("s2"));

} // namespace pyqul::bindings
