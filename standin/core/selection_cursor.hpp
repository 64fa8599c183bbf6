// selection_cursor.hpp - the selection that SelectLen names and Selection then reads.
#pragma once

#include "model/project.hpp"
#include "model/status.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pyqul::standin {

// The engine's current selection: SelectLen names it, Selection reads it. Only the name is
// kept and Selection looks it up in the model of that moment, so a selection removed or a
// model closed in between gives nothing rather than stale element numbers.
class SelectionCursor {
public:
    // Makes selection `name` current and gives its element count and type code (Ok); an
    // unknown name forgets the current selection and gives 0 and 0 (UnknownSelection).
    model::Status select(const model::Project &project, std::string_view name, int &count, int &type);

    // Writes the first element numbers of the current selection, at most `room` of them, into
    // `out` and returns how many it wrote.
    int fill(const model::Project &project, int room, int *out) const;

private:
    std::optional<std::string> name_;
};

} // namespace pyqul::standin
