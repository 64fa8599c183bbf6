// routines.hpp - the declared functions of the binding modules, by family.
#pragma once

#include "decl.hpp"

namespace pyqul::bindings {

using frame::Routine;

// Engine lifecycle.
extern const Routine inivto, inivtofld, closevto, batchmode, cwfold;
#if PYQUL_FEATURE_LEVEL >= 2022
extern const Routine dll_version;
#endif

// Commands and keywords.
extern const Routine addcmd, gencmd, keyword, modulekeyword, attrkeyword, commit, cmd, cmdfile;
#if PYQUL_FEATURE_LEVEL >= 2023
extern const Routine attrname, attrindex;
#endif

// System variables, units, reference date and saving.
extern const Routine getvar, getunit, getunitval, refdate, savefile;

// Element counts, identifiers and attributes.
extern const Routine nbobjects, geteltindex, nodeattr, nnodeattr, branchattr, nlinkattr, nodemeanattr, rsvattr,
    ntankattr, getid, strattr, nstrattr, extrnodes;

// Attribute vectors and attribute edits.
extern const Routine getall, getallminmax, setbranchattrbyid, setnodeattrbyid;

// Selections and link geometry.
extern const Routine nodexyz, getselectlen, getselect, branchxylen, branchxyzv, bbox, branchxyzdv, symmetric_node,
    distlink;

// Simulation run and result time series.
extern const Routine simulh, tslen, tsinterv, wqtsinfo, ts, mslen, ms, hstepcount;

// Demand and device time series.
extern const Routine demand_tslen, demand_ts, device_tslen, device_ts;
#if PYQUL_FEATURE_LEVEL >= 2021
extern const Routine demandcz_tslen, demandcz_ts;
#endif

// Result statistics.
extern const Routine stat_quantiles, stat_squantiles, stat_duration, stat_sduration, shearstr;

// Water quality and per-step result arrays.
extern const Routine wqcompmaxcount, wqdatainit, wqdata;
#if PYQUL_FEATURE_LEVEL >= 2022
extern const Routine linkattr_arrcount, linkattr_arr, tankattr_arrcount, tankattr_arr;
#endif
#if PYQUL_FEATURE_LEVEL >= 2025
extern const Routine hresults_block, hresults_block_xtra;
#endif

// Demand codes and pressure-dependent demand.
extern const Routine getdemandnodebycode, getcodedemandinit, nextcodedemand, getcodescount, nextcodecsmnodecount;
#if PYQUL_FEATURE_LEVEL >= 2025
extern const Routine demand_pressure, code_pressure;
#endif

// Tables and unstable devices.
extern const Routine tablecount, nexttableentry, unstablecount, nextunstableentry;
#if PYQUL_FEATURE_LEVEL >= 2022
extern const Routine tablevalcount, nexttablevalentry;
#endif

// Controls.
#if PYQUL_FEATURE_LEVEL >= 2022
extern const Routine control_init, control_idx, control_data, control_entity_init, control_entity_idx,
    control_entity_desc, control_entity_data;
#endif

// Calibration.
extern const Routine defcalind, getcalind, inv_summary;
#if PYQUL_FEATURE_LEVEL >= 2022
extern const Routine inv_var_type_count, inv_variable;
#endif

// Singular head losses and fluid density.
extern const Routine setdensity, addshlentry, addsingleshl, updatesingleshl, removeshl;

} // namespace pyqul::bindings
