// vectors.cpp - one attribute over every element of a type, and attribute edits by identifier.
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;

namespace {

// Element type codes of the identifier look-ups: 1, all links, is the code the binding
// passes for links; 2, all nodes (junctions, tanks and reservoirs), is our engine's code
// for nodes, which SetNodeAttr numbers.
constexpr int link_type = 1;
constexpr int node_type = 2;

void adapt_getall(int *typelt, Text attr, int *nbval, float *vect) {
    cGetAll(typelt, attr.data, nbval, vect, attr.len);
}

// The engine takes the outputs in its own order: times and values interleaved, the mean last.
void adapt_getallminmax(int *typelt, Text attr, int *nbval, float *vmin, float *vmax, float *vmoy, float *tmin,
                        float *tmax) {
    cGetAllMinMax(typelt, attr.data, nbval, tmin, vmin, tmax, vmax, vmoy, attr.len);
}

// Looks up the element and the attribute index, then sets the value. Neither look-up is
// tested: the setter's status reports an unknown element (number 0) or attribute.
template <class Setter> int set_by_id(int type, Text sid, Text sattr, float *val, Setter setter) {
    int number = 0;
    GetElementIndex(&type, sid.data, &number, sid.len);
    short index = GetIndexAttr(sattr.data, sattr.len);
    return setter(&number, &index, val);
}

void adapt_setbranchattrbyid(Text sid, Text sattr, float *val, int *istat) {
    *istat = set_by_id(link_type, sid, sattr, val, SetBranchAttr);
}

void adapt_setnodeattrbyid(Text sid, Text sattr, float *val, int *istat) {
    *istat = set_by_id(node_type, sid, sattr, val, SetNodeAttr);
}

} // namespace

constinit const Routine getall = declare<adapt_getall>("getall", arg::integer("typelt"), arg::text("attr"),
                                                       arg::integer("nbval"), out::array("vect", 'f', "nbval"));
constinit const Routine getallminmax = declare<adapt_getallminmax>(
    "getallminmax", arg::integer("typelt"), arg::text("attr"), arg::integer("nbval"), out::array("vmin", 'f', "nbval"),
    out::array("vmax", 'f', "nbval"), out::array("vmoy", 'f', "nbval"), out::array("tmin", 'f', "nbval"),
    out::array("tmax", 'f', "nbval"));
constinit const Routine setbranchattrbyid =
    declare<adapt_setbranchattrbyid>("setbranchattrbyid", arg::text("sid"), arg::text("sattr"), arg::real("val"),
                                     out::integer("istat"));
constinit const Routine setnodeattrbyid =
    declare<adapt_setnodeattrbyid>("setnodeattrbyid", arg::text("sid"), arg::text("sattr"), arg::real("val"),
                                   out::integer("istat"));

} // namespace pyqul::bindings
