// table_walks.cpp - the walks over the model's tables and over unstable devices.
#include "core/table_walks.hpp"

#include <algorithm>

namespace pyqul::standin {

int largest_count(const std::vector<model::ValueTableEntry> &entries) noexcept {
    int largest = 0;
    for (const auto &entry : entries)
        largest = std::max(largest, entry.count);
    return largest;
}

} // namespace pyqul::standin
