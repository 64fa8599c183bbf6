// control_walks.hpp - the walks over the model's simple controls by category and over its rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/walk.hpp"
#include "model/project.hpp"

namespace pyqul::standin {

// A simple control as the control walk describes it. Each simple control has one state:
// the one it gives its link.
struct ControlView {
    std::string master;      // node whose value triggers it; empty for a time control
    int master_type = 0;     // type code of the master's kind (3 tank, 4 reservoir, 5 junction); 0 without
    std::string slave;       // the link it acts on
    int initial_status = 0;  // the link's initial status: 0 closed, 1 open, 2 active
    float delay = 0.0f;      // seconds between the trigger and the action: always 0 in this engine
    int priority = 0;        // simple controls have none; rules carry theirs
    std::string trigger;     // ABOVE, BELOW, TIME or CLOCKTIME
    int active = 1;          // every control of the model is in force
    std::vector<float> start; // per state: the trigger value (node value, or seconds)
    std::vector<float> stop;  // per state: what the link takes (0 closed, 1 open, or the setting)
};

// A rule as the entity walk describes it. Its combinations are its branches: THEN, then
// ELSE when it has one; its applications are the links its actions set.
struct EntityView {
    std::string name;
    std::vector<int> apps;                    // link numbers (type 1), in order of first action
    int premises = 0;                         // number of IF, AND and OR clauses
    std::vector<std::string> descriptions;    // per combination: its actions as written
    std::vector<std::vector<float>> values;   // [combination][app]: what the app takes, -1 when untouched
};

// The controls of a category (ALL, NODE, TIME or CLOCKTIME, any case), in model order;
// nothing for an unknown category.
std::optional<std::vector<ControlView>> controls_of(const model::Project &project, std::string_view category);

// Every rule of the model, in model order.
std::vector<EntityView> control_entities(const model::Project &project);

// The two walks and their current items (1-based positions, 0 for none), which the data
// calls describe.
struct ControlWalks {
    walk::Walk<ControlView> controls;
    int control = 0;
    walk::Walk<EntityView> entities;
    int entity = 0;
};

} // namespace pyqul::standin
