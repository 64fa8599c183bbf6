// engine.hpp - the stand-in engine's project object: all state that the engine calls share.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/calibration.hpp"
#include "core/control_walks.hpp"
#include "core/demands.hpp"
#include "core/density.hpp"
#include "core/head_loss.hpp"
#include "core/result_cursor.hpp"
#include "core/selection_cursor.hpp"
#include "core/table_walks.hpp"
#include "core/work_folder.hpp"
#include "model/interpreter.hpp"
#include "model/project.hpp"
#include "model/sysvars.hpp"

namespace pyqul::standin {

// Build date code (yyyymmdd) that the open calls return. It is at or above every date that
// the binding modules test, so every open succeeds and every version gate is open.
inline constexpr int build_date_code = 20251201;

// Version number of the engine: major * 10000 + minor * 100 + patch (1.0.0).
inline constexpr int engine_version = 10000;

// The engine's state. Plain methods, no C types: the engine calls adapt their arguments.
class Engine {
public:
    // Opens the engine and returns the build date code. Opening an open engine keeps its state.
    int open() noexcept;

    // Opens the engine in working folder `folder` (empty keeps the current folder; a missing
    // folder also keeps it) and returns the build date code.
    int open(std::string_view folder);

    // Closes the engine: forgets the network model, the queued commands, the tables and
    // attachments, every walk, the calibration state, the current selection and what the
    // result readers keep, and goes back to the process's current directory. The batch flag
    // and the system variables stay.
    void close();

    bool is_open() const noexcept { return open_; }

    // Stores the batch flag (0 interactive, anything else batch) and returns the previous one.
    int set_batch(int flag) noexcept;

    int batch() const noexcept { return batch_; }

    // Changes the working folder; true when `folder` exists, else the folder stays.
    bool change_folder(std::string_view folder) { return folder_.change(folder); }

    const std::filesystem::path &folder() const noexcept { return folder_.path(); }

    // Where the engine finds file `name`: relative names are in the working folder.
    std::filesystem::path resolve(std::string_view name) const { return folder_.resolve(name); }

    DensityTable &density() noexcept { return density_; }
    const DensityTable &density() const noexcept { return density_; }

    HeadLossTable &head_losses() noexcept { return head_losses_; }
    const HeadLossTable &head_losses() const noexcept { return head_losses_; }

    // Cursors of the demand code, table and control walks, the calibration state, the
    // current selection and what the result readers keep between calls.
    DemandWalks &demand_walks() noexcept { return demand_walks_; }
    TableWalks &table_walks() noexcept { return table_walks_; }
    ControlWalks &control_walks() noexcept { return control_walks_; }
    Calibration &calibration() noexcept { return calibration_; }
    SelectionCursor &selection() noexcept { return selection_; }
    ResultCursor &result_cursor() noexcept { return result_cursor_; }

    // The network model, the system variables and the command interpreter that edits them;
    // the interpreter finds files in the working folder.
    model::Project &project() noexcept { return project_; }
    model::SystemVariables &variables() noexcept { return variables_; }
    model::Interpreter &interpreter() noexcept { return interpreter_; }

private:
    bool open_ = false;
    int batch_ = 0;
    WorkFolder folder_;
    DensityTable density_;
    HeadLossTable head_losses_;
    DemandWalks demand_walks_;
    TableWalks table_walks_;
    ControlWalks control_walks_;
    Calibration calibration_;
    SelectionCursor selection_;
    ResultCursor result_cursor_;
    model::Project project_;
    model::SystemVariables variables_;
    model::Interpreter interpreter_{project_, variables_, [this](std::string_view name) { return resolve(name); }};
};

// The engine of this process: the engine calls carry no handle, so there is exactly one.
Engine &engine();

} // namespace pyqul::standin
