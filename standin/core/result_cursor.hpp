// result_cursor.hpp - what the list readers keep between two calls: the list chosen for the next fill.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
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

// The water-quality walk of one node: its quality series as it was when the walk opened, and
// how far the blocks have read it.
struct QualityWalk {
    std::string node;
    std::string code; // what was simulated: a chemical's name, AGE or TRACE
    std::vector<Point> samples;
    std::size_t next = 0;
};

// What the engine keeps for the list readers and the water-quality walk. (The result block loaded by position is kept
// with the results, in the project.)
struct ResultCursor {
    std::vector<ListPair> link_list; // chosen by LinkVectLenByID for LinkVectByID
    std::vector<ListPair> tank_list; // chosen by TankVectLenByID for TankVectByID
    QualityWalk quality;             // opened by GetWQDataInit for GetWQData
};

} // namespace pyqul::standin
