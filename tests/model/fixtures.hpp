// fixtures.hpp - shared test fixtures: the example network and helpers to run commands on it.
#pragma once

#include "model/commands.hpp"
#include "model/inp_reader.hpp"
#include "model/interpreter.hpp"

#include <filesystem>
#include <string>

namespace fixtures {

inline const std::filesystem::path examples_dir{PYQUL_EXAMPLES_DIR};
inline const std::filesystem::path data_dir{PYQUL_TEST_DATA_DIR};

// The looped example network, read fresh for each caller.
pyqul::model::Project looped();

// An engine-like bundle: a project, its variables and an interpreter whose file names
// resolve in the examples folder.
struct Engine {
    pyqul::model::Project project;
    pyqul::model::SystemVariables variables;
    pyqul::model::Interpreter interpreter;

    Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Runs one command; returns its status.
    int run(const std::string &command) { return interpreter.execute(command); }

    // A system variable's value ("" when unknown).
    std::string var(const std::string &name) const;
};

// A folder for files a test writes, emptied first.
std::filesystem::path scratch_dir(const std::string &name);

} // namespace fixtures
