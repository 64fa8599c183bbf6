// headloss.cpp - singular head losses and the fluid density table, behind their version gates.
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;
using engine::Gate;
using engine::gate_open;

namespace {

// istat is preset to 1 and only an open gate replaces it with cSetDensity's return. The engine
// takes nbval first, before both arrays.
void adapt_setdensity(float *tval, float *dval, int *nbval, int *istat) {
    *istat = 1;
    if (gate_open(Gate::HeadLossEdit)) *istat = cSetDensity(nbval, tval, dval);
}

void adapt_addshlentry(Text shlid, float *shl, Text comment, int *istat) {
    // With the gate closed, istat is not written at all, unlike setdensity, which presets it to 1.
    if (gate_open(Gate::HeadLossEntry)) cSHLTableEntry(shlid.data, shl, comment.data, istat, shlid.len, comment.len);
}

void adapt_addsingleshl(Text sid, Text shlid, int *shl) {
    // Editing calls check HeadLossEdit while the table entry checks HeadLossEntry, so a closed
    // gate makes each of them do nothing, with no status.
    if (gate_open(Gate::HeadLossEdit)) cAddSHL(sid.data, shlid.data, shl, sid.len, shlid.len);
}

void adapt_updatesingleshl(Text sid, Text shlid, int *shl) {
    if (gate_open(Gate::HeadLossEdit)) cModSHL(sid.data, shlid.data, shl, sid.len, shlid.len);
}

void adapt_removeshl(Text sid, Text shlid) {
    if (gate_open(Gate::HeadLossEdit)) cClearSHL(sid.data, shlid.data, sid.len, shlid.len);
}

} // namespace

// nbval is optional. It is declared from tval's shape with DimCheck::Equal, and both arrays are
// declared with nbval floats.
constinit const Routine setdensity =
    declare<adapt_setdensity>("setdensity", arg::array("tval", 'f', "nbval"), arg::array("dval", 'f', "nbval"),
                              opt::dim("nbval", "tval", DimStyle::Shape, DimCheck::Equal), out::integer("istat"))
        .converting("tval", "nbval", "dval");
// shl is declared as a float array of exactly 2 values.
constinit const Routine addshlentry =
    declare<adapt_addshlentry>("addshlentry", arg::text("shlid"), arg::array("shl", 'f', 2), arg::text("comment"),
                               out::integer("istat"))
        .converting("shlid", "comment", "shl");
constinit const Routine addsingleshl =
    declare<adapt_addsingleshl>("addsingleshl", arg::text("sid"), arg::text("shlid"), arg::integer("shl"));
constinit const Routine updatesingleshl =
    declare<adapt_updatesingleshl>("updatesingleshl", arg::text("sid"), arg::text("shlid"), arg::integer("shl"));
constinit const Routine removeshl = declare<adapt_removeshl>("removeshl", arg::text("sid"), arg::text("shlid"));

} // namespace pyqul::bindings
