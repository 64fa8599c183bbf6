// commands.cpp - the handlers of the command language's main commands.
#include "model/commands.hpp"

#include "model/access.hpp"
#include "model/arguments.hpp"
#include "model/attributes.hpp"
#include "model/inp_lines.hpp"
#include "model/inp_reader.hpp"
#include "model/inp_writer.hpp"
#include "model/keywords.hpp"
#include "model/selection.hpp"
#include "model/status.hpp"
#include "model/text.hpp"

#include <algorithm>
#include <array>

namespace pyqul::model {

namespace {

using Tokens = std::vector<std::string>;

// Throws MissingField with the usage line of a command.
[[noreturn]] void usage(std::string_view form) {
    // Handlers report too few tokens through here as MissingField, with the command's usage line
    // in the message.
    throw ModelError(Status::MissingField, "usage: " + std::string(form));
}

// Checks the token count of a command against its usage line.
void require_size(const Tokens &tokens, std::size_t least, std::size_t most, std::string_view form) {
    // Counts include the command word, so "LOAD file" needs exactly 2 tokens. Too many tokens give
    // ExtraField, naming the first surplus token cut to 60 characters.
    if (tokens.size() < least)
        usage(form);
    if (tokens.size() > most)
        throw ModelError(Status::ExtraField, "'" + tokens[most].substr(0, 60) + "'; usage: " + std::string(form));
}

// The tokens from position `first` on.
Tokens tail(const Tokens &tokens, std::size_t first) {
    // The start is clamped to the token count, so asking past the end gives an empty list instead
    // of an iterator beyond end().
    return Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(std::min(first, tokens.size())), tokens.end());
}

// The element type of a keyword, or UnknownElementType.
ElementType require_type(const std::string &keyword) {
    const auto type = element_type_from_keyword(keyword);
    if (!type)
        throw ModelError(Status::UnknownElementType, "'" + keyword.substr(0, 60) + "'");
    return *type;
}

// The attribute of a name, or UnknownAttribute.
const AttributeInfo &require_attribute(const std::string &name) {
    const AttributeInfo *attr = find_attribute(name);
    if (!attr)
        throw ModelError(Status::UnknownAttribute, "'" + name.substr(0, 60) + "'");
    return *attr;
}

// The element of an identifier within a type, or UnknownNode / UnknownLink.
ElementRef require_element(const Network &network, ElementType type, const std::string &id) {
    const auto ref = find_element(network, type, id);
    // The status follows the type's family: node types give UnknownNode and link types give
    // UnknownLink. The message names the type keyword and the identifier, cut to 60 characters.
    if (!ref)
        throw ModelError(is_node_type(type) ? Status::UnknownNode : Status::UnknownLink,
                         std::string(element_type_keyword(type)) + " '" + id.substr(0, 60) + "'");
    return *ref;
}

// The path of a file named in a command, through the engine's resolver.
std::filesystem::path resolve(const CommandContext &context, const std::string &name) {
    // Without a resolver the name is used as given, so a relative name is taken from the process's
    // current directory.
    return context.resolver ? context.resolver(name) : std::filesystem::path(name);
}

// LOAD file: replaces the model by a network file, once it has read without error.
void load(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 2, 2, "LOAD file");
    const auto path = resolve(context, tokens[1]);
    // The file is parsed into a local project first. A read or parse error throws before the model
    // is touched, so the old model stays.
    Project loaded = parse_inp(read_file_bytes(path), path.filename().string());
    context.project = std::move(loaded);
    // NETWORK_FILE is set only once loading has succeeded.
    context.variables.set_system("NETWORK_FILE", path.string());
}

// SAVE file [EPANET]: writes the model as a network file.
void save(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 2, 3, "SAVE file [EPANET]");
    WriteOptions options;
    if (tokens.size() == 3) {
        // EPANET is the only accepted third word; it turns off the extensions when writing.
        if (!iequals(tokens[2], "EPANET"))
            throw ModelError(Status::UnknownKeyword, "'" + tokens[2] + "', expected EPANET");
        options.extensions = false;
    }
    const auto path = resolve(context, tokens[1]);
    save_inp_file(path, context.project, options);
    // As with LOAD, NETWORK_FILE changes only after a successful write.
    context.variables.set_system("NETWORK_FILE", path.string());
}

// NEW: empties the model.
void new_model(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 1, 1, "NEW");
    context.project = Project{};
    // NEW clears NETWORK_FILE, since no file backs the empty model.
    context.variables.set_system("NETWORK_FILE", "");
}

// TITLE text: replaces the title.
void title(CommandContext &context, const Tokens &tokens) {
    // Every word after TITLE is rejoined into one line and trimmed; with no words the title
    // becomes empty.
    const std::string text(trim(join(tokens, 1)));
    // A title line that opens like a section or a comment would not read back as a title.
    if (!text.empty() && (text.front() == '[' || text.front() == ';'))
        throw ModelError(Status::BadValue, "a title cannot begin with '[' or ';'");
    // The title becomes a single line, replacing all the lines it held before.
    context.project.settings.title.clear();
    if (!text.empty())
        context.project.settings.title.push_back(text);
}

// ADD kind fields: adds an element from the fields of its network-file line.
void add(CommandContext &context, const Tokens &tokens) {
    // ADD needs a kind and at least one field; the rest of the fields go to the line parsers.
    if (tokens.size() < 3)
        usage("ADD JUNCTION|RESERVOIR|TANK|PIPE|PUMP|VALVE fields of the network-file line");
    const ElementType type = require_type(tokens[1]);
    Network &network = context.project.network;
    const Tokens fields = tail(tokens, 2);
    switch (type) {
    case ElementType::Junction:
    case ElementType::Tank:
    case ElementType::Reservoir:
        // The cast works by numeric value, so these three element types must share their values
        // with NodeKind. The same holds for the link kinds below.
        network.add_node(parse_node_line(static_cast<NodeKind>(type), fields, network));
        return;
    case ElementType::Pipe:
    case ElementType::Pump:
    case ElementType::Valve: {
        Link link = parse_link_line(static_cast<LinkKind>(type), fields, network);
        // Pipes pass through complete_pipe with the project settings before being added; pumps and
        // valves go in as parsed.
        if (link.kind == LinkKind::Pipe)
            complete_pipe(link, context.project.settings);
        network.add_link(std::move(link));
        return;
    }
    // The general types NODE and LINK do not say which kind to build, so they end here.
    default: throw ModelError(Status::UnknownElementType, "ADD needs a kind of node or link, not " + tokens[1]);
    }
}

// REMOVE of elements: every element is checked before the first one goes.
void remove_elements(Project &project, ElementType type, const Tokens &ids) {
    Network &network = project.network;
    // The trace node is read once, before any change, because it names a node that must not be
    // removed.
    const std::string trace_node = quality_option(project.settings).trace_node;
    for (const auto &id : ids) {
        // In the first pass, every identifier must exist and be unused, so a failure on any of
        // them removes nothing.
        require_element(network, type, id);
        std::string user = is_node_type(type) ? network.node_user(id) : network.link_user(id);
        // The QUALITY option counts as a user only when the network reports none, so the network's
        // own user is named first.
        if (user.empty() && is_node_type(type) && id == trace_node)
            user = "the QUALITY option";
        if (!user.empty())
            throw ModelError(Status::ElementInUse, "'" + id + "' is used by " + user);
    }
    // In the second pass, all checks have passed, so the removals run in the order given.
    for (const auto &id : ids)
        if (is_node_type(type))
            network.remove_node(id);
        else
            network.remove_link(id);
}

// Who uses a pattern, curve or demand code ("" when nobody does).
std::string pattern_user(const Project &project, const std::string &id) {
    // Returns the first user found. It searches each node's own pattern, its demands and its
    // source, in node order, then the links, then the PATTERN option.
    for (const auto &node : project.network.nodes()) {
        if (node.pattern == id)
            return "node '" + node.id + "'";
        for (const auto &demand : node.demands)
            if (demand.pattern == id)
                return "a demand of '" + node.id + "'";
        if (node.source && node.source->pattern == id)
            return "the source of '" + node.id + "'";
    }
    for (const auto &link : project.network.links())
        if (link.pattern == id)
            return "link '" + link.id + "'";
    if (project.settings.option("PATTERN") == id)
        return "the PATTERN option";
    return {};
}

// Who uses a curve ("" when nobody does).
std::string curve_user(const Network &network, const std::string &id) {
    // Only the volume curves of nodes and the curves of links are searched; the first user found
    // is named.
    for (const auto &node : network.nodes())
        if (node.volume_curve == id)
            return "node '" + node.id + "'";
    for (const auto &link : network.links())
        if (link.curve == id)
            return "link '" + link.id + "'";
    return {};
}

// Who uses a demand code ("" when nobody does).
std::string code_user(const Network &network, const std::string &id) {
    // Every demand of every node is searched; the first node holding the code is named.
    for (const auto &node : network.nodes())
        for (const auto &demand : node.demands)
            if (demand.code == id)
                return "node '" + node.id + "'";
    return {};
}

template <class Item>
std::size_t require_named(const Registry<Item> &registry, const std::string &id, Status missing) {
    // Returns the position rather than erasing, so callers can run their own usage checks before
    // the erase.
    const auto pos = registry.find(id);
    if (!pos)
        throw ModelError(missing, "'" + id.substr(0, 60) + "'");
    return *pos;
}

// Throws ElementInUse when `user` is not empty.
void refuse_if_used(const std::string &user, const std::string &what) {
    if (!user.empty())
        throw ModelError(Status::ElementInUse, what + " is used by " + user);
}

// REMOVE module name...: removes elements or a named model object.
void remove(CommandContext &context, const Tokens &tokens) {
    // Every form needs at least a module word and a name.
    if (tokens.size() < 3)
        usage("REMOVE type id... | REMOVE CONTROL n | REMOVE RULE|SELECTION|ZONE|PATTERN|CURVE|CODE name | "
              "REMOVE MEASURE type attribute id");
    const auto module = find_remove_module(tokens[1]);
    if (!module)
        throw ModelError(Status::UnknownKeyword, "'" + tokens[1].substr(0, 60) + "' after REMOVE");
    Project &project = context.project;
    Network &network = project.network;
    // Element-type modules take every remaining token as an identifier; the other modules each
    // handle one name below.
    if (const auto type = element_type_from_code(*module)) {
        remove_elements(project, *type, tail(tokens, 2));
        return;
    }
    const std::string &name = tokens[2];
    switch (static_cast<RemoveModule>(*module)) {
    case RemoveModule::Control: {
        require_size(tokens, 3, 3, "REMOVE CONTROL n");
        const auto n = parse_int(name);
        // Controls are numbered by position from 1, so removing one renumbers those after it.
        // REMOVE CONTROL 2 erases controls[1], and the third control becomes the second.
        if (!n || *n < 1 || static_cast<std::size_t>(*n) > network.controls.size())
            throw ModelError(Status::UnknownControl, "'" + name.substr(0, 60) + "'");
        network.controls.erase(network.controls.begin() + (*n - 1));
        return;
    }
    case RemoveModule::Rule:
        require_size(tokens, 3, 3, "REMOVE RULE id");
        network.rules.erase(require_named(network.rules, name, Status::UnknownRule));
        return;
    case RemoveModule::Selection:
        require_size(tokens, 3, 3, "REMOVE SELECTION name");
        network.selections.erase(require_named(network.selections, name, Status::UnknownSelection));
        return;
    case RemoveModule::Zone:
        require_size(tokens, 3, 3, "REMOVE ZONE name");
        network.zones.erase(require_named(network.zones, name, Status::UnknownZone));
        return;
    case RemoveModule::Pattern: {
        require_size(tokens, 3, 3, "REMOVE PATTERN id");
        // The position is found before the usage check, so the erase runs only for a pattern that
        // exists and that nobody uses.
        const std::size_t pos = require_named(network.patterns, name, Status::UnknownPattern);
        refuse_if_used(pattern_user(project, name), "pattern '" + name + "'");
        network.patterns.erase(pos);
        return;
    }
    case RemoveModule::Curve: {
        require_size(tokens, 3, 3, "REMOVE CURVE id");
        const std::size_t pos = require_named(network.curves, name, Status::UnknownCurve);
        refuse_if_used(curve_user(network, name), "curve '" + name + "'");
        network.curves.erase(pos);
        return;
    }
    case RemoveModule::Code: {
        require_size(tokens, 3, 3, "REMOVE CODE code");
        const std::size_t pos = require_named(network.codes, name, Status::UnknownCode);
        refuse_if_used(code_user(network, name), "demand code '" + name + "'");
        network.codes.erase(pos);
        return;
    }
    case RemoveModule::Measure: {
        require_size(tokens, 5, 5, "REMOVE MEASURE type attribute id");
        // Series are stored by family, not by specific type, so PIPE and LINK address the same
        // series. The attribute is matched by its index.
        const ElementType family = family_of(require_type(tokens[2]));
        const int index = static_cast<int>(require_attribute(tokens[3]).id);
        // The identifier is compared exactly, case included, as MEASURE stored it.
        const auto it = std::find_if(network.series.begin(), network.series.end(), [&](const MeasuredSeries &s) {
            return s.family == family && s.attribute == index && s.element == tokens[4];
        });
        if (it == network.series.end())
            throw ModelError(Status::UnknownSeries, tokens[3] + " of '" + tokens[4] + "'");
        network.series.erase(it);
        return;
    }
    }
}

// SET type attribute id value [id value]...: all pairs are checked, then all are written.
void set(CommandContext &context, const Tokens &tokens) {
    const char *form = "SET type attribute id value [id value]...";
    // "SET type attribute id value" has 5 tokens and each further pair adds 2, so a valid count is
    // always odd.
    if (tokens.size() < 5)
        usage(form);
    if (tokens.size() % 2 == 0)
        throw ModelError(Status::MissingField, "an identifier without value; usage: " + std::string(form));
    const ElementType type = require_type(tokens[1]);
    const AttributeInfo &attr = require_attribute(tokens[2]);
    std::vector<ElementRef> refs;
    // The first loop resolves every element and checks every value. Nothing is written until all
    // pairs pass, so one bad pair leaves every element unchanged.
    for (std::size_t i = 3; i < tokens.size(); i += 2) {
        refs.push_back(require_element(context.project.network, type, tokens[i]));
        check_value(context.project, refs.back(), attr, tokens[i + 1]);
    }
    // Each value sits two tokens per pair after position 4: for k = 1 that is tokens[6], the value
    // of the second pair.
    for (std::size_t k = 0; k < refs.size(); ++k)
        write_value(context.project, refs[k], attr, tokens[4 + 2 * k]);
}

// SELECT type name ALL | WHERE criteria | id...
void select(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 4, tokens.size(), "SELECT type name ALL | WHERE attribute op value [AND ...] | id...");
    const ElementType type = require_type(tokens[1]);
    Selection selection{require_id(tokens[2]), type, {}};
    // ALL counts as the keyword only when it is the sole word; "SELECT NODE s ALL J1" treats ALL
    // as an identifier.
    if (iequals(tokens[3], "ALL") && tokens.size() == 4) {
        selection.members = select_elements(context.project, type, {});
    } else if (iequals(tokens[3], "WHERE")) {
        selection.members = select_elements(context.project, type, parse_criteria(tokens, 4));
    } else {
        // Each identifier must exist; they are stored as written and in order, duplicates
        // included.
        for (std::size_t i = 3; i < tokens.size(); ++i) {
            require_element(context.project.network, type, tokens[i]);
            selection.members.push_back(tokens[i]);
        }
    }
    // put stores the selection under its name, the same call PATTERN and CURVE use to define or
    // replace theirs.
    context.project.network.selections.put(std::move(selection));
}

// CODE code [description]: defines a demand code or changes its description.
void code(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 2, tokens.size(), "CODE code [description]");
    // The words after the code are rejoined; with none, the description is empty.
    std::string description = join(tokens, 2);
    // A network file cannot hold a quote mark inside a quoted text.
    if (description.find('"') != std::string::npos)
        throw ModelError(Status::BadValue, "a description cannot hold a quote mark");
    context.project.network.codes.put({require_code(tokens[1]), std::move(description)});
}

// DEMAND node code base [pattern] | DEMAND node code NONE: the node's demands under the
// code become this one demand, or none.
void demand(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 4, 5, "DEMAND node code base [pattern] | DEMAND node code NONE");
    Network &network = context.project.network;
    const ElementRef ref = require_element(network, ElementType::Node, tokens[1]);
    // Demands belong only to junctions, so tanks and reservoirs are refused.
    if (network.nodes()[ref.pos].kind != NodeKind::Junction)
        throw ModelError(Status::BadValue, "'" + tokens[1] + "' is not a junction");
    const std::string &code_id = require_code(tokens[2]);
    // NONE means removal only as the fourth and last token. With a pattern after it, NONE is read
    // as a number and fails.
    const bool none = iequals(tokens[3], "NONE") && tokens.size() == 4;
    Demand entry{code_id, none ? 0.0 : require_number(tokens[3], "demand"), {}};
    if (tokens.size() == 5) {
        if (!network.patterns.contains(tokens[4]))
            throw ModelError(Status::UnknownPattern, "'" + tokens[4] + "'");
        entry.pattern = tokens[4];
    }
    // The code is registered only when a demand is added under it.
    if (!none)
        network.ensure_code(code_id);
    auto &demands = network.node(ref.pos).demands;
    // Every demand under this code is dropped first, so the node ends with at most one demand for
    // the code, placed last among its demands.
    std::erase_if(demands, [&](const Demand &d) { return d.code == code_id; });
    if (!none)
        demands.push_back(std::move(entry));
}

// ZONE name node... | ZONE name FROM selection
void zone(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 2, tokens.size(), "ZONE name node... | ZONE name FROM selection");
    Network &network = context.project.network;
    Zone result{require_code(tokens[1]), {}};
    // The FROM form needs exactly four tokens. Any other count treats every word after the name,
    // FROM included, as a node identifier.
    if (tokens.size() == 4 && iequals(tokens[2], "FROM")) {
        const Selection &source = network.selections[require_named(network.selections, tokens[3],
                                                                   Status::UnknownSelection)];
        if (!is_node_type(source.type))
            throw ModelError(Status::BadValue, "selection '" + tokens[3] + "' holds links");
        // Member names are copied now, so later changes to the selection do not reach the zone.
        result.nodes = source.members;
    } else {
        for (std::size_t i = 2; i < tokens.size(); ++i) {
            require_element(network, ElementType::Node, tokens[i]);
            result.nodes.push_back(tokens[i]);
        }
    }
    network.zones.put(std::move(result));
}

// MEASURE type attribute id time value [time value]...: replaces the series.
void measure(CommandContext &context, const Tokens &tokens) {
    const char *form = "MEASURE type attribute id time value [time value]...";
    if (tokens.size() < 6)
        usage(form);
    // With type, attribute and id, the count is 4 plus 2 per point, so it must be even and at
    // least 6.
    if (tokens.size() % 2 != 0)
        throw ModelError(Status::MissingField, "a time without value; usage: " + std::string(form));
    const ElementType type = require_type(tokens[1]);
    const AttributeInfo &attr = require_attribute(tokens[2]);
    Network &network = context.project.network;
    const ElementRef ref = require_element(network, type, tokens[3]);
    // Only numeric attributes that apply to this element's kind can be measured.
    if (attr.value != ValueKind::Number || !attribute_applies(network, ref, attr))
        throw ModelError(Status::AttributeNotApplicable, std::string(attr.name) + " of '" + tokens[3] + "'");
    MeasuredSeries series{ref.family, tokens[3], static_cast<int>(attr.id), {}};
    for (std::size_t i = 4; i < tokens.size(); i += 2) {
        const Measurement point{parse_duration({tokens[i]}), require_number(tokens[i + 1], "measured value")};
        // Times must rise strictly: "0 5 0 6" fails at the second point, because 0 is not after 0.
        if (!series.points.empty() && point.seconds <= series.points.back().seconds)
            throw ModelError(Status::BadTime, "measurements must be in increasing time order");
        series.points.push_back(point);
    }
    auto &all = network.series;
    const auto it = std::find_if(all.begin(), all.end(), [&](const MeasuredSeries &s) {
        return s.family == series.family && s.element == series.element && s.attribute == series.attribute;
    });
    // A new series for the same family, element and attribute replaces the old one whole, not
    // point by point.
    if (it == all.end())
        all.push_back(std::move(series));
    else
        *it = std::move(series);
}

// PATTERN id multiplier...: defines or replaces a pattern.
void pattern(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 3, tokens.size(), "PATTERN id multiplier...");
    // At least one multiplier is needed, since require_size asks for 3 tokens.
    Pattern result{require_id(tokens[1]), {}};
    for (std::size_t i = 2; i < tokens.size(); ++i)
        result.factors.push_back(require_number(tokens[i], "multiplier"));
    context.project.network.patterns.put(std::move(result));
}

// CURVE id x y [x y]...: defines or replaces a curve.
void curve(CommandContext &context, const Tokens &tokens) {
    // An id and at least one x y pair make 4 tokens, and every further pair keeps the count even.
    if (tokens.size() < 4 || tokens.size() % 2 != 0)
        usage("CURVE id x y [x y]...");
    Curve result{require_id(tokens[1]), {}};
    for (std::size_t i = 2; i < tokens.size(); i += 2)
        result.points.push_back({require_number(tokens[i], "x"), require_number(tokens[i + 1], "y")});
    context.project.network.curves.put(std::move(result));
}

// CONTROL line: adds a simple control.
void control(CommandContext &context, const Tokens &tokens) {
    Network &network = context.project.network;
    network.controls.push_back(parse_control(tail(tokens, 1), network));
}

// RULE id clauses: adds a rule.
void rule(CommandContext &context, const Tokens &tokens) {
    Network &network = context.project.network;
    Rule result = parse_rule(tail(tokens, 1), network);
    // Unlike patterns and curves, a rule with an existing id is refused rather than replaced.
    if (network.rules.contains(result.id))
        throw ModelError(Status::DuplicateId, "rule '" + result.id + "'");
    network.rules.add(std::move(result));
}

// TIME keyword value: sets one time setting.
void time(CommandContext &context, const Tokens &tokens) {
    // The times are changed on a copy and assigned back only after apply_time_line returns, so a
    // bad line leaves the settings unchanged.
    Times times = context.project.settings.times;
    apply_time_line(times, tail(tokens, 1));
    context.project.settings.times = times;
}

// OPTION keyword value: sets one option.
void option(CommandContext &context, const Tokens &tokens) {
    const auto entry = parse_option_line(tail(tokens, 1));
    // parse_option_line gives nothing when the option has no value that takes effect, which counts
    // as a missing field.
    if (!entry)
        throw ModelError(Status::MissingField, "option without a value that takes effect");
    // A PATTERN option must name an existing pattern. A QUALITY value is parsed and passed to
    // require_trace_node before anything is stored.
    if (entry->key == "PATTERN" && !context.project.network.patterns.contains(entry->value))
        throw ModelError(Status::UnknownPattern, "'" + entry->value + "'");
    if (entry->key == "QUALITY")
        require_trace_node(context.project.network, parse_quality_option(tokenize(entry->value)));
    context.project.settings.set_option(entry->key, entry->value);
}

// REFDATE date [time]: sets the reference date.
void refdate(CommandContext &context, const Tokens &tokens) {
    context.project.settings.reference_date = parse_date(tail(tokens, 1));
}

// VAR name [value]: sets a user system variable.
void var(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 2, tokens.size(), "VAR name [value]");
    // The value is every word after the name rejoined, and it is empty when none is given.
    context.variables.set_user(tokens[1], join(tokens, 2));
}

// RUN file [argument]...: runs a command file.
void run(CommandContext &context, const Tokens &tokens) {
    require_size(tokens, 2, tokens.size(), "RUN file [argument]...");
    // Tokens after the file name become its $1, $2 and so on.
    run_command_file(context, tokens[1], tail(tokens, 2));
}

using Handler = void (*)(CommandContext &, const Tokens &);

struct CommandEntry {
    Command command;
    Handler handler;
    // When true, run_command clears the project's results after the handler returns.
    bool changes_network; // clears the simulation results
};

// There is one row per command, and run_command scans it in order for the command that
// find_command returned. RUN counts as changing the network because a command file may change it.
constexpr std::array command_table{
    CommandEntry{Command::Load, load, true},          CommandEntry{Command::Save, save, false},
    CommandEntry{Command::New, new_model, true},      CommandEntry{Command::Title, title, false},
    CommandEntry{Command::Add, add, true},            CommandEntry{Command::Remove, remove, true},
    CommandEntry{Command::Set, set, true},            CommandEntry{Command::Select, select, false},
    CommandEntry{Command::Code, code, false},         CommandEntry{Command::Demand, demand, true},
    CommandEntry{Command::Zone, zone, false},         CommandEntry{Command::Measure, measure, false},
    CommandEntry{Command::Pattern, pattern, true},    CommandEntry{Command::Curve, curve, true},
    CommandEntry{Command::Control, control, true},    CommandEntry{Command::Rule, rule, true},
    CommandEntry{Command::Time, time, true},          CommandEntry{Command::Option, option, true},
    CommandEntry{Command::RefDate, refdate, false},   CommandEntry{Command::Var, var, false},
    CommandEntry{Command::Run, run, true},
};

// Lines of a text, without their line ends.
std::vector<std::string_view> split_lines(std::string_view text) {
    // Text ending in a line end gives no empty last line, while two line ends in a row keep an
    // empty line between them. A carriage return before a line end stays in the line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

} // namespace

void run_command(CommandContext &context, std::string_view line) {
    // A line break inside a command (in quotes) would split the network file line it may become.
    if (trim(line).find('\n') != std::string_view::npos)
        throw ModelError(Status::Syntax, "a command is one line");
    // The comment is stripped before tokenizing; a line left with no tokens does nothing.
    const Tokens tokens = tokenize(strip_comment(line));
    if (tokens.empty())
        return;
    const auto command = find_command(tokens[0]);
    if (!command)
        throw ModelError(Status::UnknownCommand, "'" + tokens[0].substr(0, 60) + "'");
    for (const auto &entry : command_table)
        if (entry.command == *command) {
            entry.handler(context, tokens);
            // Results are cleared only after the handler returns; a handler that throws leaves
            // them as they were.
            if (entry.changes_network)
                context.project.results = {};
            return;
        }
}

void run_command_file(CommandContext &context, std::string_view file, const std::vector<std::string> &args) {
    // Each nested RUN adds one to depth, so files that call each other stop with NestingTooDeep at
    // max_file_depth.
    if (context.depth >= max_file_depth)
        throw ModelError(Status::NestingTooDeep, "'" + std::string(file.substr(0, 60)) + "'");
    const auto path = resolve(context, std::string(file));
    const std::string text = read_file_bytes(path);
    // The file's commands act on copies, which replace the originals only at the end.
    Project project = context.project;
    // Because the file works on copies, an error on any line leaves the caller's project and
    // variables as they were before the RUN.
    SystemVariables variables = context.variables;
    // The inner context shares the resolver and sits one level deeper.
    CommandContext inner{project, variables, context.resolver, context.depth + 1};
    const std::vector<std::string_view> lines = split_lines(text);
    const std::string name = path.filename().string();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        try {
            // $0 becomes the file name as written in RUN, while error messages use the file name
            // of the resolved path.
            run_command(inner, substitute_arguments(lines[i], args, file));
        } catch (const ModelError &error) {
            // Nested files add their own "file:line: " in front, giving the whole path of calls.
            throw ModelError(error.status(), name + ":" + std::to_string(i + 1) + ": " + error.what());
        }
    }
    // This is reached only when every line has run; the copies then replace the caller's project
    // and variables.
    context.project = std::move(project);
    context.variables = std::move(variables);
}

} // namespace pyqul::model
