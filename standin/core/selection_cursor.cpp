// selection_cursor.cpp - the selection that SelectLen names and Selection then reads.
#include "core/selection_cursor.hpp"

#include "model/selection.hpp"

#include <algorithm>

namespace pyqul::standin {

// Only the name is stored, never the element numbers; `fill` looks the selection up again.
model::Status SelectionCursor::select(const model::Project &project, std::string_view name, int &count,
                                      int &type) {
    const model::Selection *selection = project.network.selections.get(name);
    if (!selection) {
        // Forgetting the current selection here means a `fill` after a failed `select` writes
        // nothing, rather than the members of the selection chosen before it.
        name_.reset();
        count = 0;
        type = 0;
        return model::Status::UnknownSelection;
    }
    name_ = std::string(name);
    // The count is fixed when the selection is chosen, while `fill` recomputes the numbers, so the
    // two can differ if the model changes between the calls.
    count = static_cast<int>(model::selection_numbers(project.network, *selection).size());
    type = static_cast<int>(selection->type);
    return model::Status::Ok;
}

int SelectionCursor::fill(const model::Project &project, int room, int *out) const {
    if (!name_ || room <= 0 || out == nullptr)
        return 0;
    const model::Selection *selection = project.network.selections.get(*name_);
    // The selection may have been removed since `select`; that case writes nothing.
    if (!selection)
        return 0;
    const std::vector<int> numbers = model::selection_numbers(project.network, *selection);
    // When `room` is smaller than the selection, only the first `room` numbers are written.
    const auto written = std::min(numbers.size(), static_cast<std::size_t>(room));
    std::copy_n(numbers.begin(), written, out);
    return static_cast<int>(written);
}

} // namespace pyqul::standin
