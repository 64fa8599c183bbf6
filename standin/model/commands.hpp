// commands.hpp - the command language: one handler per main command, run on a given project.
#pragma once

#include "model/project.hpp"
#include "model/sysvars.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

// Turns a file name of a command into the path to open, for example relative to the
// engine's working folder. The model never changes the process's current folder.
using PathResolver = std::function<std::filesystem::path(std::string_view)>;

// Deepest nesting of command files running command files.
inline constexpr int max_file_depth = 8;

// What commands act on. The references are not owned; they outlive the command.
struct CommandContext {
    Project &project;
    SystemVariables &variables;
    const PathResolver &resolver;
    int depth = 0; // nesting of command files
};

// Runs one command line. Blank lines and comments (';' to the end of the line) do
// nothing. Every handler checks all its input before it changes the model, so a
// failure (thrown as ModelError) leaves the model as it was.
void run_command(CommandContext &context, std::string_view line);

// Runs a command file with its arguments as one transaction: the lines run on copies
// of the project and variables, which replace the originals only when every line
// succeeded. A failure names the file and line.
void run_command_file(CommandContext &context, std::string_view file, const std::vector<std::string> &args);

} // namespace pyqul::model
