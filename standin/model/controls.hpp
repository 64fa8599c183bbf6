// controls.hpp - simple controls and rule-based controls, with the text form shared by files and commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pyqul::model {

class Network;

// What a simple control does to its link.
enum class ControlAction { Open, Closed, Setting };

// When a simple control acts.
enum class ControlTrigger { NodeAbove, NodeBelow, Time, ClockTime };

// A simple control: "LINK id action IF NODE id ABOVE|BELOW value" or "LINK id action AT TIME|CLOCKTIME t",
// optionally ended by DISABLED.
struct Control {
    std::string link;
    ControlAction action = ControlAction::Open;
    double setting = 0.0; // when action is Setting
    ControlTrigger trigger = ControlTrigger::Time;
    std::string node;          // NodeAbove and NodeBelow
    double level = 0.0;        // tank level or junction pressure threshold
    std::int64_t seconds = 0;  // Time: from the start; ClockTime: after midnight
    bool enabled = true;       // a control written with DISABLED is kept but never acts

    bool operator==(const Control &) const = default;
};

// The clause keyword that opens a premise.
enum class Conjunction { If, And, Or };

// A rule premise: "object id attribute relation value", or "SYSTEM attribute relation value".
// Keywords are kept in upper case; the value keeps its given spelling.
struct Premise {
    Conjunction conjunction = Conjunction::If;
    std::string object;
    std::string id; // empty for SYSTEM
    std::string attribute;
    std::string relation;
    std::string value;

    bool operator==(const Premise &) const = default;
};

// A rule action: "object id STATUS|SETTING IS value".
struct RuleAction {
    std::string object;
    std::string id;
    std::string attribute;
    std::string value;

    bool operator==(const RuleAction &) const = default;
};

// A rule-based control.
struct Rule {
    std::string id;
    std::vector<Premise> premises;
    std::vector<RuleAction> then_actions;
    std::vector<RuleAction> else_actions;
    std::optional<double> priority;
    bool enabled = true; // a rule ended by DISABLED is kept but never acts

    bool operator==(const Rule &) const = default;
};

// Parses the tokens of a simple control and checks its link and node. Throws on a bad control.
Control parse_control(const std::vector<std::string> &tokens, const Network &network);

// The text of a simple control, which parse_control reads back unchanged.
std::string format_control(const Control &control);

// Parses a rule from its identifier followed by its clauses (IF, AND, OR, THEN, ELSE,
// PRIORITY) as one token stream, and checks the elements it names.
Rule parse_rule(const std::vector<std::string> &tokens, const Network &network);

// The lines of a rule, starting with "RULE id", which parse_rule reads back unchanged.
std::vector<std::string> format_rule(const Rule &rule);

// True when a rule names this node or link.
bool rule_names(const Rule &rule, bool node, const std::string &id);

} // namespace pyqul::model
