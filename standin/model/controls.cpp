// controls.cpp - parsing, checking and writing simple controls and rules.
#include "model/controls.hpp"

#include "model/network.hpp"
#include "model/status.hpp"
#include "model/text.hpp"
#include "model/times.hpp"

namespace pyqul::model {

namespace {

// Marked noreturn so the branches in parse_control and parse_action that call it need no value or
// return after it; the thrown ModelError carries Status::Syntax.
[[noreturn]] void syntax(const std::string &what) { throw ModelError(Status::Syntax, what); }

// The link of a control or rule, which must exist. As in EPANET, a narrower object word
// (PIPE, PUMP, VALVE) is not checked against the link's kind.
const Link &require_link(const Network &network, const std::string &id) {
    // A null result means the identifier is unknown, which becomes a ModelError naming it in
    // quotes; the returned reference points into the network.
    const Link *link = network.links().get(id);
    if (!link)
        throw ModelError(Status::UnknownLink, "'" + id + "'");
    return *link;
}

// The node of a rule or control, which must exist; the object word is not checked either.
const Node &require_node(const Network &network, const std::string &id) {
    const Node *node = network.nodes().get(id);
    if (!node)
        throw ModelError(Status::UnknownNode, "'" + id + "'");
    return *node;
}

// True for the words that open a rule clause.
bool is_clause_keyword(const std::string &token) {
    // These words end a value in RuleTokens::value, so a premise or action value can never contain
    // one of them.
    for (const char *word : {"IF", "AND", "OR", "THEN", "ELSE", "PRIORITY", "DISABLED"})
        if (iequals(token, word))
            return true;
    return false;
}

// True when a token is one of the words (any case).
bool is_one_of(const std::string &token, std::initializer_list<const char *> words) {
    for (const char *word : words)
        if (iequals(token, word))
            return true;
    return false;
}

// Reads rule tokens one at a time.
class RuleTokens {
public:
    explicit RuleTokens(const std::vector<std::string> &tokens) : tokens_(tokens) {}

    // Callers check done() before peek(), since peek() indexes tokens_ without a bounds check.
    bool done() const { return pos_ >= tokens_.size(); }
    const std::string &peek() const { return tokens_[pos_]; }

    // The next token, which must exist.
    const std::string &next(const char *what) {
        if (done())
            throw ModelError(Status::MissingField, std::string(what) + " expected");
        // Post-increment returns the current token and moves past it, so each call consumes
        // exactly one token.
        return tokens_[pos_++];
    }

    // The tokens up to the next clause keyword, joined; at least one.
    std::string value() {
        // Collects words until a clause keyword or the end. For example, the tokens 10 AM THEN
        // give the value from 10 and AM and leave THEN for the caller.
        std::vector<std::string> words;
        while (!done() && !is_clause_keyword(peek()))
            words.push_back(tokens_[pos_++]);
        if (words.empty())
            throw ModelError(Status::MissingField, "value expected");
        return join(words, 0);
    }

private:
    // Held by reference, so the token vector must outlive the reader; parse_rule keeps it alive as
    // its own argument.
    const std::vector<std::string> &tokens_;
    std::size_t pos_ = 0;
};

// Checks a premise or action value against its attribute.
void check_value(const std::string &attribute, const std::string &value) {
    // The value was joined from several tokens, so it is split again to check a multi-word time
    // such as a clock time with AM or PM.
    const std::vector<std::string> words = tokenize(value);
    if (attribute == "STATUS") {
        if (words.size() != 1 || !is_one_of(words[0], {"OPEN", "CLOSED", "ACTIVE"}))
            throw ModelError(Status::BadValue, "status '" + value + "'");
    } else if (attribute == "TIME") {
        // Called only for its check of the time words; the seconds it returns are discarded
        // because the premise keeps the value as text.
        parse_duration(words);
    } else if (attribute == "CLOCKTIME") {
        parse_clocktime(words);
    } else if (words.size() != 1) {
        throw ModelError(Status::BadNumber, "'" + value + "'");
    } else {
        require_number(words[0], attribute);
    }
}

// The relation a word starts with, as EPANET matches it (">>" is ">"), in upper case.
std::string relation_keyword(const std::string &word) {
    // Two-character relations come before one-character ones so that "<=" is not read as "<".
    // Matching is by prefix: ">>" fails ">=" and "=" but matches ">", and "NOTX" matches "NOT".
    // The keyword is returned, not the word.
    for (const char *relation : {"<=", ">=", "<>", "=", "<", ">", "IS", "NOT", "BELOW", "ABOVE"}) {
        const std::string_view text(relation);
        if (word.size() >= text.size() && iequals(std::string_view(word).substr(0, text.size()), text))
            return std::string(text);
    }
    throw ModelError(Status::UnknownKeyword, "relation '" + word + "'");
}

// Parses one premise after its conjunction.
Premise parse_premise(RuleTokens &in, Conjunction conjunction, const Network &network) {
    Premise premise;
    premise.conjunction = conjunction;
    premise.object = upper(in.next("object"));
    // SYSTEM premises take no identifier, so premise.id stays empty, which premise_text and
    // rule_names rely on.
    const bool system = premise.object == "SYSTEM";
    const bool node_object = is_one_of(premise.object, {"NODE", "JUNCTION", "RESERVOIR", "TANK"});
    if (!system && !node_object && !is_one_of(premise.object, {"LINK", "PIPE", "PUMP", "VALVE"}))
        throw ModelError(Status::UnknownKeyword, "rule object '" + premise.object + "'");
    if (!system) {
        premise.id = in.next("identifier");
        if (node_object)
            require_node(network, premise.id);
        else
            require_link(network, premise.id);
    }
    premise.attribute = upper(in.next("attribute"));
    // The allowed attributes depend on the object: SYSTEM takes times and demand, node words take
    // hydraulic node values, and link words take flow, status, setting and power.
    const bool known = system ? is_one_of(premise.attribute, {"TIME", "CLOCKTIME", "DEMAND"})
                       : node_object
                           ? is_one_of(premise.attribute,
                                       {"DEMAND", "HEAD", "GRADE", "LEVEL", "PRESSURE", "FILLTIME", "DRAINTIME"})
                           : is_one_of(premise.attribute, {"FLOW", "STATUS", "SETTING", "POWER"});
    if (!known)
        throw ModelError(Status::UnknownKeyword, "rule attribute '" + premise.attribute + "'");
    premise.relation = relation_keyword(in.next("relation"));
    premise.value = in.value();
    // The value is checked only after the relation and value are read, so a bad value reports the
    // value and not a missing field.
    check_value(premise.attribute, premise.value);
    return premise;
}

// Parses one action after THEN, ELSE or AND.
RuleAction parse_action(RuleTokens &in, const Network &network) {
    RuleAction action;
    action.object = upper(in.next("object"));
    if (!is_one_of(action.object, {"LINK", "PIPE", "PUMP", "VALVE"}))
        throw ModelError(Status::UnknownKeyword, "action object '" + action.object + "'");
    action.id = in.next("identifier");
    require_link(network, action.id);
    action.attribute = upper(in.next("attribute"));
    if (!is_one_of(action.attribute, {"STATUS", "SETTING"}))
        throw ModelError(Status::UnknownKeyword, "action attribute '" + action.attribute + "'");
    // Either "IS" in any case or a bare "=" is accepted here.
    const std::string &verb = in.next("IS");
    if (!iequals(verb, "IS") && verb != "=")
        syntax("IS expected in action");
    action.value = in.value();
    check_value(action.attribute, action.value);
    return action;
}

// Actions joined by AND, after THEN or ELSE.
std::vector<RuleAction> parse_actions(RuleTokens &in, const Network &network) {
    // At least one action must follow THEN or ELSE; parse_action throws when the tokens run out.
    std::vector<RuleAction> actions{parse_action(in, network)};
    // An AND here continues the action list. The premise loop already consumed every AND before
    // THEN, so the two lists never mix.
    while (!in.done() && iequals(in.peek(), "AND")) {
        in.next("AND");
        actions.push_back(parse_action(in, network));
    }
    return actions;
}

// The line of a premise.
std::string premise_text(const Premise &premise) {
    // The array is indexed by the enum value, so its order must stay If, And, Or as Conjunction
    // declares them.
    static const char *const words[] = {"IF", "AND", "OR"};
    std::string text = words[static_cast<int>(premise.conjunction)];
    text += " " + premise.object;
    if (!premise.id.empty())
        text += " " + premise.id;
    return text + " " + premise.attribute + " " + premise.relation + " " + premise.value;
}

// The line of an action, opened by `keyword`.
std::string action_text(const char *keyword, const RuleAction &action) {
    // The verb is always written as IS, so an action read with "=" comes back with IS.
    return std::string(keyword) + " " + action.object + " " + action.id + " " + action.attribute + " IS " +
           action.value;
}

} // namespace

Control parse_control(const std::vector<std::string> &tokens, const Network &network) {
    // As in EPANET, the words naming the kinds of the link and the node are not checked.
    std::vector<std::string> words = tokens;
    Control control;
    // DISABLED is recognised only as the last token, matching where format_control writes it.
    if (!words.empty() && iequals(words.back(), "DISABLED")) {
        control.enabled = false;
        words.pop_back();
    }
    // Six is the shortest form, LINK id action AT TIME t. A single-token time can pass this check
    // and is then judged by the time parser.
    if (words.size() < 6)
        throw ModelError(Status::MissingField, "control needs LINK id action IF|AT ...");
    // words[0] is the object word and is never read, so only the link identifier is checked.
    control.link = words[1];
    require_link(network, control.link);
    if (iequals(words[2], "OPEN"))
        control.action = ControlAction::Open;
    else if (iequals(words[2], "CLOSED"))
        control.action = ControlAction::Closed;
    else {
        // Anything other than OPEN or CLOSED must be a number, which becomes the setting.
        control.action = ControlAction::Setting;
        control.setting = require_number(words[2], "control setting");
    }
    // EPANET reads any word but AT as IF.
    if (!iequals(words[3], "AT")) {
        // The node form has exactly eight tokens: LINK id action IF NODE id ABOVE|BELOW value.
        // words[4] is not checked.
        if (words.size() != 8)
            syntax("expected IF NODE id ABOVE|BELOW value");
        control.node = words[5];
        require_node(network, control.node);
        if (iequals(words[6], "ABOVE"))
            control.trigger = ControlTrigger::NodeAbove;
        else if (iequals(words[6], "BELOW"))
            control.trigger = ControlTrigger::NodeBelow;
        else
            syntax("expected ABOVE or BELOW, not '" + words[6] + "'");
        control.level = require_number(words[7], "control level");
        return control;
    }
    // Everything after TIME or CLOCKTIME is the time; for example, "AT CLOCKTIME 10 AM" leaves the
    // words 10 and AM.
    const std::vector<std::string> time(words.begin() + 5, words.end());
    if (iequals(words[4], "TIME")) {
        control.trigger = ControlTrigger::Time;
        // Durations and clock times are rounded down to whole seconds for simple controls, while
        // rule values go through check_value without a rounding mode.
        control.seconds = parse_duration(time, TimeRounding::Down);
    } else if (iequals(words[4], "CLOCKTIME")) {
        control.trigger = ControlTrigger::ClockTime;
        control.seconds = parse_clocktime(time, TimeRounding::Down);
    } else {
        syntax("expected TIME or CLOCKTIME, not '" + words[4] + "'");
    }
    return control;
}

std::string format_control(const Control &control) {
    std::string text = "LINK " + control.link + " ";
    switch (control.action) {
    case ControlAction::Open: text += "OPEN"; break;
    case ControlAction::Closed: text += "CLOSED"; break;
    case ControlAction::Setting: text += format_number(control.setting); break;
    }
    switch (control.trigger) {
    case ControlTrigger::NodeAbove:
    case ControlTrigger::NodeBelow:
        text += " IF NODE " + control.node + (control.trigger == ControlTrigger::NodeAbove ? " ABOVE " : " BELOW ") +
                format_number(control.level);
        break;
    // The flag selects the clock-time form, matching the parser used for each trigger.
    case ControlTrigger::Time: text += " AT TIME " + format_control_time(control.seconds, false); break;
    case ControlTrigger::ClockTime: text += " AT CLOCKTIME " + format_control_time(control.seconds, true); break;
    }
    // DISABLED goes last so that parse_control can strip it before counting tokens.
    return control.enabled ? text : text + " DISABLED";
}

Rule parse_rule(const std::vector<std::string> &tokens, const Network &network) {
    RuleTokens in(tokens);
    Rule rule;
    // require_id validates the identifier before any clause is read; a missing token throws
    // MissingField.
    rule.id = require_id(in.next("rule identifier"));
    if (!iequals(in.next("IF"), "IF"))
        syntax("rule must begin with IF");
    rule.premises.push_back(parse_premise(in, Conjunction::If, network));
    // Each AND or OR adds a premise, with the conjunction kept so that premise_text writes the
    // same word back.
    while (!in.done() && is_one_of(in.peek(), {"AND", "OR"})) {
        const Conjunction conjunction = iequals(in.next("AND"), "AND") ? Conjunction::And : Conjunction::Or;
        rule.premises.push_back(parse_premise(in, conjunction, network));
    }
    // A rule without actions is kept, as EPANET keeps it; it does nothing.
    if (!in.done() && iequals(in.peek(), "THEN")) {
        in.next("THEN");
        rule.then_actions = parse_actions(in, network);
    }
    if (!in.done() && iequals(in.peek(), "ELSE")) {
        in.next("ELSE");
        rule.else_actions = parse_actions(in, network);
    }
    if (!in.done() && iequals(in.peek(), "PRIORITY")) {
        in.next("PRIORITY");
        rule.priority = require_number(in.next("priority"), "rule priority");
    }
    if (!in.done() && iequals(in.peek(), "DISABLED")) {
        in.next("DISABLED");
        rule.enabled = false;
    }
    // Any leftover token, such as a second THEN, is a syntax error naming the token and the rule.
    if (!in.done())
        syntax("unexpected '" + in.peek() + "' in rule '" + rule.id + "'");
    return rule;
}

std::vector<std::string> format_rule(const Rule &rule) {
    // Actions after the first in each list are written with AND, the form that parse_actions reads
    // back into the same list.
    std::vector<std::string> lines{"RULE " + rule.id};
    for (const auto &premise : rule.premises)
        lines.push_back(premise_text(premise));
    for (std::size_t i = 0; i < rule.then_actions.size(); ++i)
        lines.push_back(action_text(i == 0 ? "THEN" : "AND", rule.then_actions[i]));
    for (std::size_t i = 0; i < rule.else_actions.size(); ++i)
        lines.push_back(action_text(i == 0 ? "ELSE" : "AND", rule.else_actions[i]));
    // This tests whether a priority is present rather than its value, so a priority of 0 is still
    // written.
    if (rule.priority)
        lines.push_back("PRIORITY " + format_number(*rule.priority));
    if (!rule.enabled)
        lines.push_back("DISABLED");
    return lines;
}

// For a node, only premises with a node object word are matched. For a link, premises with a link
// word and all actions are matched. SYSTEM premises never match, even when the id is empty.
bool rule_names(const Rule &rule, bool node, const std::string &id) {
    for (const auto &premise : rule.premises) {
        const bool node_object = is_one_of(premise.object, {"NODE", "JUNCTION", "RESERVOIR", "TANK"});
        if (premise.object != "SYSTEM" && node_object == node && premise.id == id)
            return true;
    }
    // Actions always name links, so a node search ends after the premises.
    if (node)
        return false;
    for (const auto *actions : {&rule.then_actions, &rule.else_actions})
        for (const auto &action : *actions)
            if (action.id == id)
                return true;
    return false;
}

} // namespace pyqul::model
