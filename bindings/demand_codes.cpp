// demand_codes.cpp - demands by code, the demand code walks and pressure-dependent demand.
#include "binding.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

using namespace frame;
using engine::Gate;
using engine::gate_open;

namespace {

// The per-node calls exist only in engines built from 20140617 on; older ones answer with
// the fixed results set first.
void adapt_getdemandnodebycode(Text sid, Text scode, float *csm, int *istat) {
    *csm = 0.0f;
    *istat = 3;
    // When the gate is closed, the presets stand: csm 0 and istat 3. When it is open, istat is
    // CSNodebyID's return and csm is what the engine wrote.
    if (gate_open(Gate::DemandWalk)) *istat = CSNodebyID(sid.data, scode.data, csm, sid.len, scode.len);
}

void adapt_getcodedemandinit(Text sid, int *nb, int *szcod) {
    *nb = -1;
    // A closed gate leaves nb at -1 and does not touch szcod; only an open gate lets the engine
    // overwrite nb.
    if (gate_open(Gate::DemandWalk)) GetNbCsmPair(sid.data, nb, szcod, sid.len);
}

void adapt_nextcodedemand(Text scode, float *csm, int *length) {
    *csm = 0.0f;
    *length = 0;
    // csm and length are zeroed before the check, so a closed gate returns them as 0 and leaves
    // scode untouched.
    if (gate_open(Gate::DemandWalk)) GetNextCsmPair(scode.data, csm, length, scode.len);
}

// used_only is passed through as a logical flag, and the engine writes the count to nbc.
void adapt_getcodescount(int *used_only, int *nbc) { GetUsedCodes(used_only, nbc); }

void adapt_nextcodecsmnodecount(Text code, float *demand, int *nodecount, int *lncode) {
    // The used length of code comes back in lncode, and code is declared 18 characters wide. There
    // is no gate here, unlike the demand walk above.
    GetNextCodeCSMNodeCount(code.data, demand, nodecount, lncode, code.len);
}

#if PYQUL_FEATURE_LEVEL >= 2025
// The law's name comes last in Python but third in the engine call.
void adapt_demand_pressure(int *etat, int *law, float *exponent, float *p0, float *p1, int *fabove, int *fdepth,
                           Text slaw) {
    // The law's name length comes last, after all the flags.
    Get_CSM_Pres(etat, law, slaw.data, exponent, p0, p1, fabove, fdepth, slaw.len);
}

// code is declared 18 characters wide, and the engine writes the status.
void adapt_code_pressure(Text code, int *status) { Get_Code_CSMP_Status(code.data, status, code.len); }
#endif

} // namespace

// The gated adapters are declared unconditionally. The gate is checked on every call, so a closed
// gate yields the fixed results rather than a missing routine.
constinit const Routine getdemandnodebycode =
    declare<adapt_getdemandnodebycode>("getdemandnodebycode", arg::text("sid"), arg::text("scode"),
                                       out::real("csm"), out::integer("istat"));
// Both halves of the code walk check Gate::DemandWalk, so a closed gate gives nb -1 here and empty
// pairs from nextcodedemand.
constinit const Routine getcodedemandinit = declare<adapt_getcodedemandinit>(
    "getcodedemandinit", arg::text("sid"), out::integer("nb"), out::integer("szcod"));
constinit const Routine nextcodedemand = declare<adapt_nextcodedemand>(
    "nextcodedemand", out::text("scode", 18), out::real("csm"), out::integer("length"));
constinit const Routine getcodescount =
    declare<adapt_getcodescount>("getcodescount", arg::logical("used_only"), out::integer("nbc"));
constinit const Routine nextcodecsmnodecount =
    declare<adapt_nextcodecsmnodecount>("nextcodecsmnodecount", out::text("code", 18), out::real("demand"),
                                        out::integer("nodecount"), out::integer("lncode"));
#if PYQUL_FEATURE_LEVEL >= 2025
// slaw is declared 16 characters wide; it is the only text result among eight outputs.
constinit const Routine demand_pressure = declare<adapt_demand_pressure>(
    "demand_pressure", out::integer("etat"), out::integer("law"), out::real("exponent"), out::real("p0"),
    out::real("p1"), out::integer("fabove"), out::integer("fdepth"), out::text("slaw", 16));
constinit const Routine code_pressure =
    declare<adapt_code_pressure>("code_pressure", arg::text("code", 18), out::integer("status"));
#endif

} // namespace pyqul::bindings
