// inp_reader.hpp - reading a model from a network file in the EPANET input format.
#pragma once

#include "model/project.hpp"
#include "model/status.hpp"

#include <filesystem>
#include <string_view>

namespace pyqul::model {

// The mark that opens the lines of the engine's own sections ([DEMAND CODES], [ZONES], ...):
// EPANET skips them as comments, and this reader reads what follows the mark.
inline constexpr std::string_view extension_mark = ";@";

// Parses the text of a network file into a new project. `source` names the text in
// messages ("<source>:<line>: <detail>"). Throws ModelError on the first error found.
Project parse_inp(std::string_view text, std::string_view source);

// Reads a network file into `project`. The file is parsed into a new project that
// replaces `project` only on success, so a failure leaves it untouched. Never throws.
Outcome read_inp_file(const std::filesystem::path &path, Project &project) noexcept;

// Reads a whole file as bytes. Throws ModelError(FileNotFound or FileUnreadable).
std::string read_file_bytes(const std::filesystem::path &path);

} // namespace pyqul::model
