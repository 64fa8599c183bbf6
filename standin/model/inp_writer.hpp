// inp_writer.hpp - writing a model as a network file in the EPANET input format.
#pragma once

#include "model/project.hpp"
#include "model/status.hpp"

#include <filesystem>
#include <string>

namespace pyqul::model {

// What a written file holds beyond the EPANET sections.
struct WriteOptions {
    // Also write the sections only this engine reads: [DEMAND CODES], [ZONES],
    // [SELECTIONS], [MEASURES] and [REFDATE]. Without them EPANET reads the file too,
    // but zones, selections, measured series, the reference date and code descriptions are lost.
    bool extensions = true;
};

// The network-file text of a project; parse_inp reads it back to an equal project.
std::string format_inp(const Project &project, const WriteOptions &options = {});

// Writes the network file of a project; throws ModelError(FileUnwritable). The text goes to a temporary file that then
// replaces `path`, so a failed write leaves any earlier file whole.
void save_inp_file(const std::filesystem::path &path, const Project &project, const WriteOptions &options = {});

// save_inp_file as an outcome. Never throws.
Outcome write_inp_file(const std::filesystem::path &path, const Project &project,
                       const WriteOptions &options = {}) noexcept;

} // namespace pyqul::model
