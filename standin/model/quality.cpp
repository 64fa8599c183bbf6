// quality.cpp - the water-quality sections of a network file, both ways, and the coefficients in effect.
#include "model/quality.hpp"

#include "model/network.hpp"
#include "model/settings.hpp"
#include "model/status.hpp"
#include "model/text.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

namespace pyqul::model {

namespace {

// EPANET keeps a chemical's name and units to this many characters.
constexpr std::size_t max_label_length = 31;

constexpr std::string_view source_keywords[] = {"CONCEN", "MASS", "SETPOINT", "FLOWPACED"};
constexpr std::string_view mixing_keywords[] = {"MIXED", "2COMP", "FIFO", "LIFO"};

// The first word of a [REACTIONS] line, matched by these prefixes as EPANET matches it.
enum class ReactionWord { Order, Global, Bulk, Wall, Tank, Limiting, Roughness };
constexpr std::string_view reaction_prefixes[] = {"ORDER", "GLOB", "BULK", "WALL", "TANK", "LIMIT", "ROUG"};
// The second word of ORDER and GLOBAL lines.
constexpr std::string_view reaction_targets[] = {"BULK", "WALL", "TANK"};

// Index of the first keyword that `word` starts with, or nothing.
std::optional<std::size_t> keyword_index(std::string_view word, std::span<const std::string_view> keywords) {
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (starts_with_keyword(word, keywords[i]))
            return i;
    return std::nullopt;
}

ModelError unknown_keyword(const std::string &word) { return ModelError(Status::UnknownKeyword, "'" + word + "'"); }

// The number a text starts with, 0 when none (how EPANET reads an identifier as a number).
double leading_number(std::string_view text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// True when `id` lies between `low` and `high`: as numbers when both bounds are numbers, else
// in byte order (EPANET's ranges of identifiers in [REACTIONS]).
bool in_range(const std::string &id, const std::string &low, const std::string &high) {
    const auto a = parse_number(low), b = parse_number(high);
    if (a && b) {
        const double value = leading_number(id);
        return *a <= value && value <= *b;
    }
    return low <= id && id <= high;
}

// Sets `value` on the pipes (or tanks) that a BULK, WALL or TANK line names: one identifier, or
// every element in the range of its first two identifiers. Unknown elements are ignored, as in EPANET.
void set_coefficients(const std::vector<std::string> &tokens, Network &network, ReactionWord word, double value) {
    const auto named = [&](const std::string &id) {
        return tokens.size() == 3 ? id == tokens[1] : in_range(id, tokens[1], tokens[2]);
    };
    if (word == ReactionWord::Tank) {
        for (std::size_t pos = 0; pos < network.nodes().size(); ++pos)
            if (Node &node = network.node(pos); node.kind == NodeKind::Tank && named(node.id))
                node.bulk = value;
        return;
    }
    for (std::size_t pos = 0; pos < network.links().size(); ++pos)
        if (Link &link = network.link(pos); link.kind == LinkKind::Pipe && named(link.id))
            (word == ReactionWord::Bulk ? link.bulk : link.wall) = value;
}

std::string line_of(std::string_view head, double value) { return std::string(head) + " " + format_number(value); }

} // namespace

std::string_view source_type_keyword(SourceType type) { return source_keywords[static_cast<std::size_t>(type)]; }

std::string_view mixing_keyword(MixingModel model) { return mixing_keywords[static_cast<std::size_t>(model)]; }

QualityOption parse_quality_option(const std::vector<std::string> &words) {
    QualityOption option;
    const std::string &word = words.at(0);
    if (starts_with_keyword(word, "NONE"))
        return option;
    if (starts_with_keyword(word, "AGE")) {
        option.type = QualityType::Age;
    } else if (starts_with_keyword(word, "TRACE")) {
        if (words.size() < 2)
            throw ModelError(Status::MissingField, "TRACE without a node");
        option.type = QualityType::Trace;
        option.trace_node = require_id(words[1]);
    } else {
        // CHEMICAL names the constituent "Chemical"; any other word is the constituent's name.
        const bool generic = starts_with_keyword(word, "CHEM");
        option.type = QualityType::Chemical;
        option.chemical = generic ? "Chemical" : word.substr(0, max_label_length);
        option.units = !generic && words.size() > 1 ? words[1].substr(0, max_label_length) : "mg/L";
    }
    return option;
}

std::string format_quality_option(const QualityOption &option) {
    switch (option.type) {
    case QualityType::None: return "NONE";
    case QualityType::Age: return "AGE";
    case QualityType::Trace: return "TRACE " + option.trace_node;
    case QualityType::Chemical: return quote_if_needed(option.chemical) + " " + quote_if_needed(option.units);
    }
    return "NONE";
}

QualityOption quality_option(const Settings &settings) {
    const auto text = settings.option("QUALITY");
    const auto words = text ? tokenize(*text) : std::vector<std::string>();
    return words.empty() ? QualityOption{} : parse_quality_option(words);
}

void require_trace_node(const Network &network, const QualityOption &option) {
    if (option.type == QualityType::Trace && !network.nodes().contains(option.trace_node))
        throw ModelError(Status::UnknownNode, "trace node '" + option.trace_node + "'");
}

// "node [type] strength [pattern]": without a type keyword, a number is a CONCEN strength.
void read_source_line(const std::vector<std::string> &tokens, Network &network) {
    if (tokens.size() < 2)
        throw ModelError(Status::MissingField, "expected node [type] strength [pattern]");
    const auto pos = network.nodes().find(tokens[0]);
    if (!pos)
        throw ModelError(Status::UnknownNode, "'" + tokens[0] + "'");
    Source source;
    std::size_t next = 1;
    if (const auto type = keyword_index(tokens[1], source_keywords)) {
        source.type = static_cast<SourceType>(*type);
        next = 2;
    } else if (tokens[1].empty() || std::isalpha(static_cast<unsigned char>(tokens[1].front()))) {
        throw unknown_keyword(tokens[1]); // else a number, checked as the strength
    }
    // EPANET itself fails on a type without strength; we refuse the line.
    if (tokens.size() <= next)
        throw ModelError(Status::MissingField, "source of '" + tokens[0] + "' without strength");
    source.strength = require_number(tokens[next], "source strength");
    if (tokens.size() > next + 1) {
        if (!network.patterns.contains(tokens[next + 1]))
            throw ModelError(Status::UnknownPattern, "'" + tokens[next + 1] + "'");
        source.pattern = tokens[next + 1];
    }
    network.node(*pos).source = std::move(source);
}

// "tank model [fraction]": lines of other nodes are ignored, as EPANET ignores them; a fraction counts
// only for 2COMP on a line of exactly three fields, and 0 means 1.
void read_mixing_line(const std::vector<std::string> &tokens, Network &network) {
    if (tokens.size() < 2)
        return;
    const auto pos = network.nodes().find(tokens[0]);
    if (!pos)
        throw ModelError(Status::UnknownNode, "'" + tokens[0] + "'");
    Node &node = network.node(*pos);
    if (node.kind != NodeKind::Tank)
        return;
    const auto model = keyword_index(tokens[1], mixing_keywords);
    if (!model)
        throw unknown_keyword(tokens[1]);
    node.mixing = static_cast<MixingModel>(*model);
    node.mixing_fraction = 1.0;
    if (node.mixing == MixingModel::TwoCompartment && tokens.size() == 3)
        if (const double fraction = require_number(tokens[2], "mixing fraction"); fraction != 0.0)
            node.mixing_fraction = fraction;
}

// A line of fewer than three fields is ignored; the value is the last field, as in EPANET.
void read_reaction_line(const std::vector<std::string> &tokens, Network &network, Reactions &reactions) {
    if (tokens.size() < 3)
        return;
    const auto first = keyword_index(tokens[0], reaction_prefixes);
    if (!first)
        throw unknown_keyword(tokens[0]);
    const auto word = static_cast<ReactionWord>(*first);
    const double value = require_number(tokens.back(), "reaction value");
    switch (word) {
    case ReactionWord::Order:
    case ReactionWord::Global: {
        const auto target = keyword_index(tokens[1], reaction_targets);
        if (!target || (word == ReactionWord::Global && *target == 2))
            throw unknown_keyword(tokens[1]);
        if (word == ReactionWord::Global) {
            (*target == 0 ? reactions.global_bulk : reactions.global_wall) = value;
            return;
        }
        if (*target == 1 && value != 0.0 && value != 1.0)
            throw ModelError(Status::BadValue, "wall reaction order '" + tokens.back() + "' (0 or 1)");
        (*target == 0 ? reactions.bulk_order : *target == 1 ? reactions.wall_order : reactions.tank_order) = value;
        return;
    }
    case ReactionWord::Limiting: reactions.limiting_potential = value; return;
    case ReactionWord::Roughness: reactions.roughness_correlation = value; return;
    case ReactionWord::Bulk:
    case ReactionWord::Wall:
    case ReactionWord::Tank: set_coefficients(tokens, network, word, value); return;
    }
}

std::vector<std::string> source_lines(const Network &network) {
    std::vector<std::string> lines;
    for (const auto &node : network.nodes())
        if (node.source) {
            const Source &s = *node.source;
            lines.push_back(node.id + " " + std::string(source_type_keyword(s.type)) + " " + format_number(s.strength) +
                            (s.pattern.empty() ? std::string() : " " + s.pattern));
        }
    return lines;
}

std::vector<std::string> mixing_lines(const Network &network) {
    std::vector<std::string> lines;
    for (const auto &node : network.nodes())
        if (node.kind == NodeKind::Tank && node.mixing != MixingModel::Mixed)
            lines.push_back(node.id + " " + std::string(mixing_keyword(node.mixing)) +
                            (node.mixing == MixingModel::TwoCompartment ? " " + format_number(node.mixing_fraction)
                                                                        : std::string()));
    return lines;
}

std::vector<std::string> reaction_lines(const Network &network, const Reactions &reactions) {
    std::vector<std::string> lines{
        line_of("ORDER BULK", reactions.bulk_order),
        line_of("ORDER WALL", reactions.wall_order),
        line_of("ORDER TANK", reactions.tank_order),
        line_of("GLOBAL BULK", reactions.global_bulk),
        line_of("GLOBAL WALL", reactions.global_wall),
        line_of("LIMITING POTENTIAL", reactions.limiting_potential),
        line_of("ROUGHNESS CORRELATION", reactions.roughness_correlation),
    };
    for (const auto &link : network.links()) {
        if (link.bulk)
            lines.push_back(line_of("BULK " + link.id, *link.bulk));
        if (link.wall)
            lines.push_back(line_of("WALL " + link.id, *link.wall));
    }
    for (const auto &node : network.nodes())
        if (node.bulk)
            lines.push_back(line_of("TANK " + node.id, *node.bulk));
    return lines;
}

double pipe_bulk(const Link &link, const Reactions &reactions) {
    return link.kind == LinkKind::Pipe ? link.bulk.value_or(reactions.global_bulk) : 0.0;
}

double pipe_wall(const Link &link, const Reactions &reactions, std::string_view headloss) {
    if (link.kind != LinkKind::Pipe)
        return 0.0;
    if (link.wall)
        return *link.wall;
    const double f = reactions.roughness_correlation;
    if (f == 0.0)
        return reactions.global_wall;
    if (iequals(headloss, "D-W"))
        return f / std::abs(std::log(link.roughness / link.diameter));
    if (iequals(headloss, "C-M"))
        return f * link.roughness;
    return f / link.roughness;
}

double tank_bulk(const Node &node, const Reactions &reactions) { return node.bulk.value_or(reactions.global_bulk); }

} // namespace pyqul::model
