// work_folder.cpp - the folder where the engine reads and writes its files.
#include "core/work_folder.hpp"

#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace pyqul::standin {

namespace {

// The process's current directory; empty if the system cannot tell (for example when it was
// removed), in which case names resolve as the process would resolve them.
fs::path process_folder() {
    std::error_code error;
    fs::path current = fs::current_path(error);
    return error ? fs::path{} : current;
}

} // namespace

WorkFolder::WorkFolder() : path_(process_folder()) {}

bool WorkFolder::change(std::string_view folder) {
    // The existence test runs on the joined path so that ".." after a link means what the
    // system means by it; the folder is then kept in canonical form.
    std::error_code error;
    try {
        const fs::path target = resolve(folder);
        if (!fs::is_directory(target, error))
            return false;
        fs::path canonical = fs::canonical(target, error);
        if (error)
            return false;
        path_ = std::move(canonical);
        return true;
    } catch (const std::system_error &) {
        return false; // a name the system cannot represent as a path
    }
}

void WorkFolder::reset() { path_ = process_folder(); }

fs::path WorkFolder::resolve(std::string_view name) const {
    if (name.empty())
        return path_;
    return path_ / fs::path(std::string(name));
}

} // namespace pyqul::standin
