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

// Singular head losses and fluid density.
extern const Routine setdensity, addshlentry, addsingleshl, updatesingleshl, removeshl;

} // namespace pyqul::bindings
