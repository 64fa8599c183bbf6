// engine.cpp - the stand-in engine's project object: all state that the engine calls share.
#include "core/engine.hpp"

namespace pyqul::standin {

int Engine::open() noexcept {
    open_ = true;
    return build_date_code;
}

int Engine::open(std::string_view folder) {
    open_ = true;
    // An empty folder skips the change, and the result of change is ignored, so a missing folder
    // still opens the engine and returns the date code.
    if (!folder.empty())
        folder_.change(folder);
    return build_date_code;
}

void Engine::close() {
    open_ = false;
    density_.clear();
    head_losses_.clear();
    // Assigning a fresh Project resets the model in place, so project_ keeps the address that the
    // interpreter was built with.
    project_ = model::Project{};
    interpreter_.clear_queue();
    demand_walks_ = DemandWalks{};
    table_walks_ = TableWalks{};
    control_walks_ = ControlWalks{};
    calibration_ = Calibration{};
    selection_ = SelectionCursor{};
    result_cursor_ = ResultCursor{};
    folder_.reset();
}

int Engine::set_batch(int flag) noexcept {
    const int previous = batch_;
    batch_ = flag;
    return previous;
}

Engine &engine() {
    static Engine instance;
    return instance;
}

} // namespace pyqul::standin
