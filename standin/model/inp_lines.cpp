// inp_lines.cpp - parsing and writing the element lines of network files.
#include "model/inp_lines.hpp"

#include "model/status.hpp"
#include "model/text.hpp"

#include <algorithm>

namespace pyqul::model {

namespace {

// Both conversions treat a name's position as the ValveType's integer value. valve_type_keyword
// indexes by the enum, and valve_type_from_keyword casts the found index back, so this order must
// follow the enumerators.
constexpr std::string_view valve_names[] = {"PRV", "PSV", "PBV", "FCV", "TCV", "GPV", "PCV"};

// Checks the field count of a line against its form.
void require_count(const std::vector<std::string> &tokens, std::size_t least, std::size_t most, const char *form) {
    // Below `least` the form is reported as expected. Above `most` the first surplus token,
    // tokens[most], is named: with most 9 and 10 tokens, tokens[9] is reported.
    if (tokens.size() < least)
        throw ModelError(Status::MissingField, std::string("expected ") + form);
    if (tokens.size() > most)
        throw ModelError(Status::ExtraField, "'" + tokens[most] + "' after " + form);
}

// A number above 0, or BadValue.
double positive(const std::string &token, const char *what) {
    const double value = require_number(token, what);
    // The negated comparison also rejects NaN, which `value <= 0.0` would let through.
    if (!(value > 0.0))
        throw ModelError(Status::BadValue, std::string(what) + " must be above 0");
    return value;
}

// A number of at least 0, or BadValue.
double non_negative(const std::string &token, const char *what) {
    const double value = require_number(token, what);
    if (value < 0.0)
        throw ModelError(Status::BadValue, std::string(what) + " must not be negative");
    return value;
}

// The identifier of an existing pattern, or UnknownPattern.
const std::string &known_pattern(const Network &network, const std::string &id) {
    // Returns the same reference, so a caller can check and assign in one expression.
    if (!network.patterns.contains(id))
        throw ModelError(Status::UnknownPattern, "'" + id + "'");
    return id;
}

// The identifier of an existing curve, or UnknownCurve.
const std::string &known_curve(const Network &network, const std::string &id) {
    if (!network.curves.contains(id))
        throw ModelError(Status::UnknownCurve, "'" + id + "'");
    return id;
}

// The fields of a [TANKS] line after the identifier.
Node parse_tank(Node node, const std::vector<std::string> &tokens, const Network &network) {
    // Takes the id and five required numbers, then optional minimum volume, volume curve ("*" for
    // none) and overflow flag, in that order.
    require_count(tokens, 6, 9, "id elevation initlevel minlevel maxlevel diameter [minvol [curve [overflow]]]");
    // Levels out of order are kept, as EPANET keeps them.
    node.elevation = require_number(tokens[1], "elevation");
    node.initial_level = non_negative(tokens[2], "initial level");
    node.min_level = non_negative(tokens[3], "minimum level");
    node.max_level = non_negative(tokens[4], "maximum level");
    node.diameter = non_negative(tokens[5], "diameter");
    if (tokens.size() > 6)
        node.min_volume = non_negative(tokens[6], "minimum volume");
    // The "*" placeholder leaves the curve empty but keeps its column, so an overflow flag can
    // still follow. node_line writes "*" for an empty curve.
    if (tokens.size() > 7 && tokens[7] != "*")
        node.volume_curve = known_curve(network, tokens[7]);
    if (tokens.size() > 8) {
        // Only YES or NO is accepted, in any case.
        if (!iequals(tokens[8], "YES") && !iequals(tokens[8], "NO"))
            throw ModelError(Status::BadValue, "overflow is YES or NO, not '" + tokens[8] + "'");
        node.overflow = iequals(tokens[8], "YES");
    }
    // A tank without area or volume curve holds a fixed head: EPANET reads it as a reservoir.
    if (node.diameter == 0.0 && node.volume_curve.empty())
        return Node{.id = node.id, .kind = NodeKind::Reservoir, .elevation = node.elevation};
    return node;
}

// The pump keywords after the end nodes: HEAD curve, POWER value, SPEED value, PATTERN id.
void parse_pump_fields(Link &link, const std::vector<std::string> &tokens, const Network &network) {
    // A pump without HEAD or POWER is kept, as EPANET keeps it; it cannot run until given one.
    if ((tokens.size() - 3) % 2 != 0)
        throw ModelError(Status::MissingField, "pump keywords come with a value");
    // Steps over keyword/value pairs after id, start and end node. The parity check above makes
    // tokens[i + 1] exist. parse_link_line has already required three tokens, so `tokens.size() -
    // 3` cannot wrap. Example: 7 tokens give pairs 3-4 and 5-6.
    for (std::size_t i = 3; i < tokens.size(); i += 2) {
        const std::string &keyword = tokens[i];
        const std::string &value = tokens[i + 1];
        // A keyword given twice keeps its last value.
        if (iequals(keyword, "HEAD"))
            link.curve = known_curve(network, value);
        else if (iequals(keyword, "POWER"))
            link.power = positive(value, "pump power");
        else if (iequals(keyword, "SPEED"))
            link.speed = non_negative(value, "pump speed");
        else if (iequals(keyword, "PATTERN"))
            link.pattern = known_pattern(network, value);
        else
            throw ModelError(Status::UnknownKeyword, "pump keyword '" + keyword + "'");
    }
}

} // namespace

std::string_view link_status_keyword(LinkStatus status) {
    // Every status other than Open and Closed maps to "ACTIVE".
    return status == LinkStatus::Open ? "OPEN" : status == LinkStatus::Closed ? "CLOSED" : "ACTIVE";
}

// Uses the enum's integer value as the index into valve_names.
std::string_view valve_type_keyword(ValveType type) { return valve_names[static_cast<int>(type)]; }

std::optional<ValveType> valve_type_from_keyword(std::string_view keyword) {
    for (std::size_t i = 0; i < std::size(valve_names); ++i)
        if (iequals(valve_names[i], keyword))
            return static_cast<ValveType>(i);
    return std::nullopt;
}

void complete_pipe(Link &link, const Settings &settings) {
    const bool us = is_us_customary(settings.flow_units());
    // Zero means "not given". parse_link_line reads these fields through positive(), which rejects
    // an explicit 0, so only omitted fields are filled here.
    if (link.length == 0.0)
        link.length = us ? 330.0 : 100.0;
    if (link.diameter == 0.0)
        link.diameter = us ? 10.0 : 254.0;
    if (link.roughness == 0.0) {
        // Without a HEADLOSS option Hazen-Williams is assumed. The comparison is exact, so any
        // value other than "D-W" or "C-M" gives 130.
        const std::string headloss = settings.option("HEADLOSS").value_or("H-W");
        link.roughness = headloss == "D-W" ? 0.0005 : headloss == "C-M" ? 0.01 : 130.0;
    }
}

Node parse_node_line(NodeKind kind, const std::vector<std::string> &tokens, const Network &network) {
    Node node;
    node.kind = kind;
    // Checked before tokens[0] is read, so an empty token list fails with MissingField instead of
    // indexing out of range.
    if (tokens.empty())
        throw ModelError(Status::MissingField, "node identifier expected");
    node.id = require_id(tokens[0]);
    switch (kind) {
    case NodeKind::Junction:
        // A junction without elevation stands at 0, as in EPANET.
        require_count(tokens, 1, 4, "id [elevation [demand [pattern]]]");
        if (tokens.size() > 1)
            node.elevation = require_number(tokens[1], "elevation");
        if (tokens.size() > 2) {
            // A demand from the junction line always gets the default code; its pattern stays
            // empty unless a fourth field names one.
            Demand demand{std::string(default_demand_code), require_number(tokens[2], "demand"), {}};
            if (tokens.size() > 3)
                demand.pattern = known_pattern(network, tokens[3]);
            // The line yields at most one demand.
            node.demands.push_back(std::move(demand));
        }
        return node;
    case NodeKind::Reservoir:
        require_count(tokens, 2, 3, "id head [pattern]");
        // A reservoir's head is stored in the elevation field, which node_line writes back in the
        // same place.
        node.elevation = require_number(tokens[1], "head");
        if (tokens.size() > 2)
            node.pattern = known_pattern(network, tokens[2]);
        return node;
    // parse_tank may return a reservoir instead, so the caller can get a node of another kind than
    // `kind`.
    case NodeKind::Tank: return parse_tank(std::move(node), tokens, network);
    }
    // Reached only for a kind outside the three enumerators.
    return node;
}

Link parse_link_line(LinkKind kind, const std::vector<std::string> &tokens, const Network &network) {
    Link link;
    link.kind = kind;
    if (tokens.size() < 3)
        throw ModelError(Status::MissingField, "expected id startnode endnode ...");
    link.id = require_id(tokens[0]);
    link.from = tokens[1];
    link.to = tokens[2];
    // Both end nodes must already be in `network`. A node missing here fails as UnknownNode before
    // any kind-specific field is read.
    for (const std::string *end : {&link.from, &link.to})
        if (!network.nodes().contains(*end))
            throw ModelError(Status::UnknownNode, "'" + *end + "'");
    switch (kind) {
    case LinkKind::Pipe: {
        // Missing length, diameter or roughness stay 0 until complete_pipe gives EPANET's defaults;
        // fields after the status are ignored, as in EPANET.
        require_count(tokens, 3, tokens.size(), "id node1 node2 [length [diameter [roughness [minorloss [status]]]]]");
        link.length = tokens.size() > 3 ? positive(tokens[3], "length") : 0.0;
        link.diameter = tokens.size() > 4 ? positive(tokens[4], "diameter") : 0.0;
        link.roughness = tokens.size() > 5 ? positive(tokens[5], "roughness") : 0.0;
        // `next` is the first position after the optional numbers. "P1 A B 100 12 130 0.5 CV"
        // reads minor loss 0.5 at 6 and the CV status at 7. "P1 A B 100 12 130 CLOSED" has a
        // non-number at 6, which is read as the status instead.
        std::size_t next = std::min<std::size_t>(tokens.size(), 6);
        if (tokens.size() > next && parse_number(tokens[next]))
            link.minor_loss = non_negative(tokens[next++], "minor loss");
        if (tokens.size() > next) {
            const std::string &status = tokens[next];
            // CV marks a check valve and leaves the status at its default. OPEN leaves both
            // unchanged.
            if (iequals(status, "CV"))
                link.check_valve = true;
            else if (iequals(status, "CLOSED"))
                link.status = LinkStatus::Closed;
            else if (!iequals(status, "OPEN"))
                throw ModelError(Status::BadValue, "pipe status is OPEN, CLOSED or CV, not '" + status + "'");
        }
        return link;
    }
    case LinkKind::Pump: parse_pump_fields(link, tokens, network); return link;
    case LinkKind::Valve: {
        // The eighth field is the curve of a PCV; EPANET ignores it on other valves.
        require_count(tokens, 6, 8, "id node1 node2 diameter type setting [minorloss [curve]]");
        link.diameter = positive(tokens[3], "diameter");
        const auto type = valve_type_from_keyword(tokens[4]);
        if (!type)
            throw ModelError(Status::UnknownKeyword, "valve type '" + tokens[4] + "'");
        link.valve_type = *type;
        // Only a PCV takes the eighth field as a curve; on other valves it is read past without a
        // check.
        if (tokens.size() > 7 && link.valve_type == ValveType::PCV)
            link.curve = known_curve(network, tokens[7]);
        // A GPV starts open, as in EPANET; the other valves start regulating.
        link.status = link.valve_type == ValveType::GPV ? LinkStatus::Open : LinkStatus::Active;
        // A GPV's setting field holds a curve identifier, which must exist, instead of a number.
        if (link.valve_type == ValveType::GPV)
            link.curve = known_curve(network, tokens[5]);
        else
            link.setting = require_number(tokens[5], "setting");
        // Pressure and flow control valves cannot regulate against a fixed head (EPANET refuses them too).
        const bool regulating = link.valve_type == ValveType::PRV || link.valve_type == ValveType::PSV ||
                                link.valve_type == ValveType::FCV;
        // Only PRV, PSV and FCV are checked. get() is safe to dereference here because both ends
        // were found above.
        for (const std::string *end : {&link.from, &link.to})
            if (regulating && network.nodes().get(*end)->kind != NodeKind::Junction)
                throw ModelError(Status::BadValue, std::string(valve_type_keyword(link.valve_type)) +
                                                       " connected to tank or reservoir '" + *end + "'");
        if (tokens.size() > 6)
            link.minor_loss = non_negative(tokens[6], "minor loss");
        return link;
    }
    }
    return link;
}

bool junction_demand_inline(const Node &node) {
    // Zero demands, or more than one, or one demand with another code, gives false. node_line then
    // writes no demand, and the demands need [DEMANDS] lines.
    return node.demands.size() == 1 && node.demands.front().code == default_demand_code;
}

std::string node_line(const Node &node) {
    // Elevation is always written; for a reservoir it is the head.
    std::string line = node.id + " " + format_number(node.elevation);
    switch (node.kind) {
    case NodeKind::Junction:
        // When the demands don't fit, the line carries only id and elevation.
        if (junction_demand_inline(node)) {
            line += " " + format_number(node.demands.front().base);
            if (!node.demands.front().pattern.empty())
                line += " " + node.demands.front().pattern;
        }
        return line;
    case NodeKind::Reservoir: return node.pattern.empty() ? line : line + " " + node.pattern;
    case NodeKind::Tank:
        // Minimum volume and the curve column ("*" when empty) are always written. parse_tank
        // therefore sees eight fields and reads an appended YES as the ninth.
        line += " " + format_number(node.initial_level) + " " + format_number(node.min_level) + " " +
                format_number(node.max_level) + " " + format_number(node.diameter) + " " +
                format_number(node.min_volume) + " " + (node.volume_curve.empty() ? "*" : node.volume_curve);
        // Only YES is written; without it parse_tank leaves overflow at Node's default.
        return node.overflow ? line + " YES" : line;
    }
    return line;
}

std::string link_line(const Link &link) {
    std::string line = link.id + " " + link.from + " " + link.to;
    switch (link.kind) {
    case LinkKind::Pipe:
        // Every pipe field is written positionally, including minor loss, so parse_link_line reads
        // the last token as the status. CV takes the place of the status word.
        return line + " " + format_number(link.length) + " " + format_number(link.diameter) + " " +
               format_number(link.roughness) + " " + format_number(link.minor_loss) + " " +
               (link.check_valve ? "CV" : std::string(link_status_keyword(link.status)));
    case LinkKind::Pump:
        if (!link.curve.empty())
            line += " HEAD " + link.curve;
        // Power is written only when above 0, matching the positive() check on reading.
        if (link.power > 0.0)
            line += " POWER " + format_number(link.power);
        // A speed of 1 is left out.
        if (link.speed != 1.0 && link.status != LinkStatus::Closed) // a closed pump's speed 0 comes from [STATUS]
            line += " SPEED " + format_number(link.speed);
        if (!link.pattern.empty())
            line += " PATTERN " + link.pattern;
        return line;
    case LinkKind::Valve:
        // A GPV writes its curve in the setting slot, where parse_link_line expects it.
        line += " " + format_number(link.diameter) + " " + std::string(valve_type_keyword(link.valve_type)) + " " +
                (link.valve_type == ValveType::GPV ? link.curve : format_number(link.setting)) + " " +
                format_number(link.minor_loss);
        // The curve is appended only for a PCV that has one, matching the eighth field
        // parse_link_line reads.
        return link.valve_type == ValveType::PCV && !link.curve.empty() ? line + " " + link.curve : line;
    }
    return line;
}

} // namespace pyqul::model
