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
    &setdensity,
    &addshlentry,
    &addsingleshl,
    &updatesingleshl,
    &removeshl,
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
