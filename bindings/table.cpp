// table.cpp - the routine table of a binding module and its module-data object.
#include "binding.hpp"
#include "module.hpp"
#include "routines.hpp"

namespace pyqul::bindings {

namespace {

// Every function this module offers, in the order of the module docstring.
const Routine *const table[] = {
    &inivto,
    &inivtofld,
#if PYQUL_FEATURE_LEVEL >= 2022
    &dll_version,
#endif
    &closevto,
    &batchmode,
    &cwfold,
    &addcmd,
    &gencmd,
    &keyword,
    &modulekeyword,
    &attrkeyword,
#if PYQUL_FEATURE_LEVEL >= 2023
    &attrname,
    &attrindex,
#endif
    &commit,
    &cmd,
    &cmdfile,
    &nbobjects,
    &geteltindex,
    &nodeattr,
    &nnodeattr,
    &nodexyz,
    &branchattr,
    &nlinkattr,
    &nodemeanattr,
    &rsvattr,
    &ntankattr,
    &getid,
    &strattr,
    &nstrattr,
    &getselectlen,
    &getselect,
    &branchxylen,
    &branchxyzv,
    &bbox,
    &branchxyzdv,
    &simulh,
    &tslen,
    &tsinterv,
    &wqtsinfo,
    &ts,
    &mslen,
    &ms,
    &demand_tslen,
#if PYQUL_FEATURE_LEVEL >= 2021
    &demandcz_tslen,
#endif
    &demand_ts,
#if PYQUL_FEATURE_LEVEL >= 2021
    &demandcz_ts,
#endif
    &device_tslen,
    &device_ts,
    &defcalind,
    &getcalind,
    &getvar,
    &getunit,
    &getunitval,
    &getall,
    &getallminmax,
    &extrnodes,
    &getdemandnodebycode,
    &getcodedemandinit,
    &nextcodedemand,
    &refdate,
    &savefile,
    &setdensity,
    &addshlentry,
    &addsingleshl,
    &updatesingleshl,
    &removeshl,
    &setbranchattrbyid,
    &setnodeattrbyid,
    &getcodescount,
    &nextcodecsmnodecount,
    &hstepcount,
    &tablecount,
    &nexttableentry,
#if PYQUL_FEATURE_LEVEL >= 2022
    &tablevalcount,
    &nexttablevalentry,
#endif
    &unstablecount,
    &nextunstableentry,
    &inv_summary,
#if PYQUL_FEATURE_LEVEL >= 2022
    &inv_var_type_count,
    &inv_variable,
#endif
    &symmetric_node,
    &distlink,
    &wqcompmaxcount,
    &stat_quantiles,
    &stat_squantiles,
    &stat_duration,
    &stat_sduration,
    &shearstr,
    &wqdatainit,
    &wqdata,
#if PYQUL_FEATURE_LEVEL >= 2022
    &linkattr_arrcount,
    &linkattr_arr,
    &tankattr_arrcount,
    &tankattr_arr,
#endif
#if PYQUL_FEATURE_LEVEL >= 2022
    &control_init,
    &control_idx,
    &control_data,
    &control_entity_init,
    &control_entity_idx,
    &control_entity_desc,
    &control_entity_data,
#endif
#if PYQUL_FEATURE_LEVEL >= 2025
    &hresults_block,
    &hresults_block_xtra,
#endif
#if PYQUL_FEATURE_LEVEL >= 2025
    &demand_pressure,
    &code_pressure,
#endif
};

// The module variables, the build date code and the two identifier lengths, as `pyqulsim` shows them.
const frame::DataVar variables[] = {
    {"vers_quldll", &engine::vers_quldll, 0},
    {"sz_sid", nullptr, 18},
    {"sz_lid", nullptr, 48},
};

// The count 3 must match the entries of variables; vers_quldll points at the engine value that
// each open call records, while sz_sid and sz_lid carry the fixed values 18 and 48.
const frame::DataObject pyqulsim{"pyqulsim", variables, 3, "  pyqulsim --- vers_quldll,sz_sid,sz_lid."};

} // namespace

// Hands the frame the routine table, its entry count and the module-data object.
frame::ModuleSpec module_spec(PyModuleDef *def) {
    // Taking the count from std::size keeps it right whichever feature-level entries the
    // preprocessor leaves in the table.
    return {def, table, static_cast<int>(std::size(table)), &pyqulsim};
}

} // namespace pyqul::bindings
