// fixtures.cpp - the shared fixtures of the model tests.
#include "fixtures.hpp"

#include <chrono>
#include <stdexcept>

namespace fixtures {

// Reads the looped example into a new project on each call; a failed read throws with the reader's
// message.
pyqul::model::Project looped() {
    pyqul::model::Project project;
    const auto outcome = pyqul::model::read_inp_file(examples_dir / "looped.inp", project);
    if (!outcome.ok())
        throw std::runtime_error("example network does not load: " + outcome.message);
    return project;
}

// The project is declared before the interpreter, so it is built first and the interpreter
// receives a finished project. Names resolve so that an absolute path stays as it is, and a
// relative one such as "net.inp" becomes examples_dir / "net.inp".
Engine::Engine()
    : project(looped()), interpreter(project, variables, [](std::string_view name) {
          const std::filesystem::path path{std::string(name)};
          return path.is_absolute() ? path : examples_dir / path;
      }) {}

std::string Engine::var(const std::string &name) const { return variables.get(name, project).value_or(""); }

std::filesystem::path scratch_dir(const std::string &name) {
    // The clock suffix keeps two runs of the same case apart.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto dir = std::filesystem::temp_directory_path() / ("pyqul_model_" + name + "_" + std::to_string(stamp));
    // Removing first means the folder always starts empty, even if it already exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace fixtures
