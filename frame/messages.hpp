// messages.hpp - the conversion messages, built from module, function, ordinal and name.
#pragma once

#include "decl.hpp"

#include <string>

namespace pyqul::frame {

// "1st argument", "2nd keyword" or "hidden": the position of a parameter in its messages.
std::string position(const Routine &r, int index);

// Raises `message` with the type of the pending exception, or the module's error object.
void raise_keeping_type(const std::string &message);

// "<module>.<function>() 1st argument (typelt) can't be converted to int" (or float, double).
void raise_number_message(const Routine &r, int index);

// "string_from_pyobj failed in converting 2nd argument`sid' of <module>.<function> to C string".
void raise_text_message(const Routine &r, int index);

// "<module>.<module>.<function>: failed to create array from the 2nd argument `dval`".
std::string array_message(const Routine &r, int index);

} // namespace pyqul::frame
