// arguments.hpp - arguments of command files and their substitution into command lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

// Splits an argument text into arguments: blank-separated words, or double-quoted texts
// that may hold blanks. Throws ModelError(Syntax) for an unterminated quote.
std::vector<std::string> split_arguments(std::string_view text);

// Replaces in a command line: $1 .. $9 and ${n} by argument n, $* by all arguments
// joined by blanks, $0 by the command file name, and $$ by a single $. A '$' followed
// by anything else stays. Throws ModelError(MissingArgument) for an argument not given.
std::string substitute_arguments(std::string_view line, const std::vector<std::string> &args,
                                 std::string_view file_name);

} // namespace pyqul::model
