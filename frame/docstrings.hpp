// docstrings.hpp - routine and module docstrings, derived from the declarations.
#pragma once

#include "decl.hpp"

#include <string>

namespace pyqul::frame {

// The default of a dimension argument as the docstrings and messages write it: "shape(tval, 0)"
// or "len(bufres)".
std::string default_expression(const Routine &r, const Param &p);

// "istat = cmdfile(filename,[args])" followed by the parameter sections.
std::string routine_doc(const Routine &r);

// "istat = cmdfile(filename,args='')": the signature as the module docstring lists it.
std::string short_signature(const Routine &r);

// The module docstring: its name and version, the function list and, with `data_line`, the
// module data section.
std::string module_doc(const std::string &module, const Routine *const *routines, int count, const char *data_line);

} // namespace pyqul::frame
