// control_walks.cpp - the model's simple controls and rules as the control walks describe them.
#include "core/control_walks.hpp"

#include <algorithm>

#include "model/text.hpp"

namespace pyqul::standin {

namespace {

using model::ControlTrigger;

// Which simple controls a category holds; nothing for an unknown name.
std::optional<std::vector<ControlTrigger>> category_triggers(std::string_view category) {
    // The category is trimmed and upper-cased first, so " node" and "Node" both select NODE.
    const std::string name = model::upper(model::trim(category));
    if (name == "ALL")
        return std::vector{ControlTrigger::NodeAbove, ControlTrigger::NodeBelow, ControlTrigger::Time,
                           ControlTrigger::ClockTime};
    if (name == "NODE")
        return std::vector{ControlTrigger::NodeAbove, ControlTrigger::NodeBelow};
    if (name == "TIME")
        return std::vector{ControlTrigger::Time};
    if (name == "CLOCKTIME")
        return std::vector{ControlTrigger::ClockTime};
    // An unknown name gives nullopt, which `controls_of` passes on; this differs from a known
    // category that holds no controls, which gives an empty list.
    return std::nullopt;
}

const char *trigger_keyword(ControlTrigger trigger) {
    switch (trigger) {
    case ControlTrigger::NodeAbove: return "ABOVE";
    case ControlTrigger::NodeBelow: return "BELOW";
    case ControlTrigger::Time: return "TIME";
    case ControlTrigger::ClockTime: return "CLOCKTIME";
    }
    return "";
}

// Status code of a link status: 0 closed, 1 open, 2 active.
int status_code(model::LinkStatus status) {
    // Any status that is neither Closed nor Open counts as 2.
    return status == model::LinkStatus::Closed ? 0 : status == model::LinkStatus::Open ? 1 : 2;
}

ControlView describe(const model::Network &network, const model::Control &control) {
    ControlView view;
    const bool node_trigger =
        control.trigger == ControlTrigger::NodeAbove || control.trigger == ControlTrigger::NodeBelow;
    // Only node-triggered controls name a master. `master_type` stays 0 when the node id is not
    // found in the network, and `initial_status` stays 0 when the link is not found.
    if (node_trigger) {
        view.master = control.node;
        if (const model::Node *node = network.nodes().get(control.node))
            view.master_type = static_cast<int>(node->kind);
    }
    view.slave = control.link;
    if (const model::Link *link = network.links().get(control.link))
        view.initial_status = status_code(link->status);
    view.trigger = trigger_keyword(control.trigger);
    // A simple control has one state, so `start` and `stop` each hold one value. For node triggers
    // the value is the level, for time triggers the seconds; a TIME control at 3600 s gives start
    // {3600}.
    view.start = {static_cast<float>(node_trigger ? control.level : static_cast<double>(control.seconds))};
    // A closed action stores 0 and an open action stores 1. Any other action stores the control's
    // setting.
    const double value = control.action == model::ControlAction::Closed ? 0.0
                         : control.action == model::ControlAction::Open ? 1.0
                                                                        : control.setting;
    view.stop = {static_cast<float>(value)};
    return view;
}

// What an action gives its link: the status code, or the setting.
float action_value(const model::RuleAction &action) {
    // The attribute name is compared exactly, but the status word ignoring case. Any status word
    // other than CLOSED or OPEN gives 2. A setting that does not parse as a number gives 0.
    if (action.attribute == "STATUS")
        return model::iequals(action.value, "CLOSED") ? 0.0f : model::iequals(action.value, "OPEN") ? 1.0f : 2.0f;
    return static_cast<float>(model::parse_number(action.value).value_or(0.0));
}

// The text of a branch: its keyword and its actions joined by AND.
std::string branch_text(const char *keyword, const std::vector<model::RuleAction> &actions) {
    std::string text = keyword;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const auto &a = actions[i];
        // Actions PIPE P1 STATUS IS OPEN and PUMP K2 SETTING IS 0.8 under THEN give "THEN PIPE P1
        // STATUS IS OPEN AND PUMP K2 SETTING IS 0.8".
        text += (i == 0 ? " " : " AND ") + a.object + " " + a.id + " " + a.attribute + " IS " + a.value;
    }
    return text;
}

EntityView describe(const model::Network &network, const model::Rule &rule) {
    EntityView view;
    view.name = rule.id;
    view.premises = static_cast<int>(rule.premises.size());
    std::vector<std::string> app_ids;
    // THEN is always a combination, even when it is empty; ELSE becomes one only when it holds
    // actions.
    std::vector<const std::vector<model::RuleAction> *> branches{&rule.then_actions};
    if (!rule.else_actions.empty())
        branches.push_back(&rule.else_actions);
    for (const auto *branch : branches)
        for (const auto &action : *branch)
            if (std::find(app_ids.begin(), app_ids.end(), action.id) == app_ids.end()) {
                app_ids.push_back(action.id);
                view.apps.push_back(network.number(model::ElementType::Link, action.id));
            }
    for (const auto *branch : branches) {
        view.descriptions.push_back(branch_text(branch == &rule.then_actions ? "THEN" : "ELSE", *branch));
        // Each combination's row has one slot per app. A slot stays -1 when this branch does not
        // touch that link, and a later action on the same link overwrites an earlier one.
        std::vector<float> values(app_ids.size(), -1.0f);
        for (const auto &action : *branch) {
            // The lookup always succeeds, because the first pass added every action id of these
            // same branches.
            const auto app = std::find(app_ids.begin(), app_ids.end(), action.id) - app_ids.begin();
            values[static_cast<std::size_t>(app)] = action_value(action);
        }
        view.values.push_back(std::move(values));
    }
    return view;
}

} // namespace

std::optional<std::vector<ControlView>> controls_of(const model::Project &project, std::string_view category) {
    const auto triggers = category_triggers(category);
    if (!triggers)
        return std::nullopt;
    std::vector<ControlView> views;
    for (const auto &control : project.network.controls)
        if (std::find(triggers->begin(), triggers->end(), control.trigger) != triggers->end())
            views.push_back(describe(project.network, control));
    return views;
}

std::vector<EntityView> control_entities(const model::Project &project) {
    std::vector<EntityView> views;
    for (const auto &rule : project.network.rules)
        views.push_back(describe(project.network, rule));
    return views;
}

} // namespace pyqul::standin
