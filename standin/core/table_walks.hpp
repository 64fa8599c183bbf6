// table_walks.hpp - the walks over the model's tables and over the devices a simulation found unstable.
#pragma once

#include <string>
#include <vector>

#include "core/walk.hpp"
#include "model/tables.hpp"

namespace pyqul::standin {

// A device the last simulation could not keep stable: its identifier and element type code.
struct UnstableDevice {
    std::string id;
    int type = 0;
};

// The table walks and the list of unstable devices. The two table walks have cursors of
// their own; the unstable list is empty until a simulation fills it.
struct TableWalks {
    walk::Walk<model::TableEntry> entries;       // GetNbTableEntry / GetNextTableEntry
    walk::Walk<model::ValueTableEntry> values;   // GetNbTableValues / GetNextTableValues
    std::vector<UnstableDevice> unstable;        // filled by a simulation
    walk::Walk<UnstableDevice> unstable_walk;    // GetNbSimErrDevice / GetNextSimErrDevice
};

// The number of values a caller needs room for to read any entry of a value table: the
// largest count among its entries (0 for an empty table).
int largest_count(const std::vector<model::ValueTableEntry> &entries) noexcept;

} // namespace pyqul::standin
