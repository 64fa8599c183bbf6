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
    &getvar,
    &getunit,
    &getunitval,
    &getall,
    &getallminmax,
    &extrnodes,
    &refdate,
    &savefile,
    &setdensity,
    &addshlentry,
    &addsingleshl,
    &updatesingleshl,
    &removeshl,
    &setbranchattrbyid,
    &setnodeattrbyid,
    &symmetric_node,
    &distlink,
};

// The module variables, the build date code and the two identifier lengths, as `pyqulsim` shows them.
const frame::DataVar variables[] = {
    {"vers_quldll", &engine::vers_quldll, 0},
    {"sz_sid", nullptr, 18},
    {"sz_lid", nullptr, 48},
};

const frame::DataObject pyqulsim{"pyqulsim", variables, 3, "  pyqulsim --- vers_quldll,sz_sid,sz_lid."};

} // namespace

frame::ModuleSpec module_spec(PyModuleDef *def) {
    return {def, table, static_cast<int>(std::size(table)), &pyqulsim};
}

} // namespace pyqul::bindings
