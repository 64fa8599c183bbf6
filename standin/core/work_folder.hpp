// work_folder.hpp - the folder where the engine reads and writes its files.
#pragma once

#include <filesystem>
#include <string_view>

namespace pyqul::standin {

// The engine's working folder, kept as an absolute path. The process's current directory is
// never changed: file names given to the engine are resolved against this folder instead.
class WorkFolder {
public:
    // Starts at the process's current directory.
    WorkFolder();

    // Moves to `folder` (relative to the current working folder; empty means the current one)
    // when it is an existing directory and returns true; otherwise keeps the folder, returns false.
    bool change(std::string_view folder);

    // Goes back to the process's current directory.
    void reset();

    const std::filesystem::path &path() const noexcept { return path_; }

    // The path of file `name` as the engine opens it: relative names are taken in the working folder.
    std::filesystem::path resolve(std::string_view name) const;

private:
    std::filesystem::path path_;
};

} // namespace pyqul::standin
