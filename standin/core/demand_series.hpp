// demand_series.hpp - the simulated demand of a demand code, over the model or over one zone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/result_series.hpp"
#include "model/project.hpp"

namespace pyqul::standin {

// The multiplier of pattern `pattern` at `seconds` from time 0: the pattern's factor of the
// pattern period holding that time (pattern start and step from [TIMES], the pattern repeating).
// The empty name is the default pattern: the PATTERN option, else pattern 1 when it exists;
// a pattern that does not exist multiplies by 1.
double pattern_multiplier(const model::Project &project, std::string_view pattern, std::int64_t seconds);

// The demand of code `code` at every stored step, in hundredths of the flow unit, over the
// junctions of zone `zone` (every junction when `zone` is empty). Each junction's simulated
// demand is shared among its codes in proportion to the demands they ask for at that time.
// Throws ModelError UnknownCode or UnknownZone; empty while the project holds no results.
std::vector<Point> code_demand_series(const model::Project &project, std::string_view code, std::string_view zone);

} // namespace pyqul::standin
