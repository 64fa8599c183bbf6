// result_cursor.hpp - what the list readers keep between two calls: the list chosen for the next fill.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result_series.hpp"
#include "model/project.hpp"

namespace pyqul::standin {

// One (x, y) pair of a list-valued attribute.
struct ListPair {
    float x = 0.0f;
    float y = 0.0f;
};

// The pairs of a list-valued attribute of a link or tank: CURVE, the points of the curve it
// names (a pump's head curve, a GPV's head-loss curve, a tank's volume curve), and, for links,
// PATTERN, the pump's speed pattern as (seconds from time 0, factor) per pattern period.
// Throws ModelError: UnknownLink or UnknownNode (also for a node that is not a tank when
// `tank`), UnknownAttribute, AttributeNotApplicable for another attribute.
std::vector<ListPair> list_attribute(const model::Project &project, bool tank, std::string_view id,
                                     std::string_view attr);

// What the engine keeps for the list readers. (The result block loaded by position is kept
// with the results, in the project.)
struct ResultCursor {
    std::vector<ListPair> link_list; // chosen by LinkVectLenByID for LinkVectByID
    std::vector<ListPair> tank_list; // chosen by TankVectLenByID for TankVectByID
};

} // namespace pyqul::standin
