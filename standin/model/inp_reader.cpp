// inp_reader.cpp - network file parsing: sections, dependency stages and line handlers.
#include "model/inp_reader.hpp"

#include "model/access.hpp"
#include "model/attributes.hpp"
#include "model/inp_lines.hpp"
#include "model/text.hpp"

#include <algorithm>
#include <fstream>
#include <set>

namespace pyqul::model {

namespace {

enum class Section {
    Title, Junctions, Reservoirs, Tanks, Pipes, Pumps, Valves, Demands, Patterns, Curves, Controls, Rules,
    Coordinates, Vertices, Times, Options, Quality, Sources, Mixing, Reactions, Status, Emitters, Tags, Kept,
    DemandCodes, Zones, Selections, Measures, RefDate, End,
};

struct SectionName {
    std::string_view name;
    Section section;
    int stage; // sections are handled stage by stage, so that every reference is defined first
};

// Stage 0 holds what refers to nothing; 1 nodes; 2 links; 3 what refers to elements.
constexpr SectionName section_names[] = {
    {"TITLE", Section::Title, 0},         {"PATTERNS", Section::Patterns, 0},
    {"CURVES", Section::Curves, 0},       {"TIMES", Section::Times, 0},
    {"DEMAND CODES", Section::DemandCodes, 0}, {"REFDATE", Section::RefDate, 0},
    {"ENERGY", Section::Kept, 0},         {"REACTIONS", Section::Reactions, 3},
    {"SOURCES", Section::Sources, 3},     {"MIXING", Section::Mixing, 3},
    {"REPORT", Section::Kept, 0},         {"LABELS", Section::Kept, 0},
    {"BACKDROP", Section::Kept, 0},       {"LEAKAGE", Section::Kept, 3},
    {"JUNCTIONS", Section::Junctions, 1},
    {"RESERVOIRS", Section::Reservoirs, 1}, {"TANKS", Section::Tanks, 1},
    {"PIPES", Section::Pipes, 2},         {"PUMPS", Section::Pumps, 2},
    {"VALVES", Section::Valves, 2},       {"DEMANDS", Section::Demands, 3},
    {"CONTROLS", Section::Controls, 3},   {"RULES", Section::Rules, 3},
    {"COORDINATES", Section::Coordinates, 3}, {"VERTICES", Section::Vertices, 3},
    {"OPTIONS", Section::Options, 3},     {"QUALITY", Section::Quality, 3},
    {"STATUS", Section::Status, 3},       {"EMITTERS", Section::Emitters, 3},
    {"TAGS", Section::Tags, 3},           {"ZONES", Section::Zones, 3},
    {"SELECTIONS", Section::Selections, 3}, {"MEASURES", Section::Measures, 3},
    {"END", Section::End, 0},
};
constexpr int stage_count = 4;

// One line of the file with its place.
struct Line {
    std::size_t number;
    const SectionName *section;
    std::string_view text;
};

class InpParser {
public:
    explicit InpParser(std::string_view source) : source_(source) {}

    // Splits the text into section lines, then handles them stage by stage.
    Project parse(std::string_view text) {
        const std::vector<Line> lines = split(text);
        reserve_elements(lines);
        // Steps not given stay 0 until complete_times derives them.
        Times &times = project_.settings.times;
        times.quality_step = times.rule_step = 0;
        for (int stage = 0; stage < stage_count; ++stage)
            for (const Line &line : lines)
                if (line.section->stage == stage)
                    handle_guarded(line);
        finish_rule();
        complete_times(times);
        for (std::size_t pos = 0; pos < project_.network.links().size(); ++pos)
            if (project_.network.links()[pos].kind == LinkKind::Pipe)
                complete_pipe(project_.network.link(pos), project_.settings);
        return std::move(project_);
    }

private:
    [[noreturn]] void fail_at(std::size_t number, const ModelError &error) const {
        throw ModelError(error.status(), std::string(source_) + ":" + std::to_string(number) + ": " + error.what());
    }

    // Makes room for the elements that the lines of stages 1 and 2 define, at most one per line.
    void reserve_elements(const std::vector<Line> &lines) {
        const auto in_stage = [&](int stage) {
            return static_cast<std::size_t>(
                std::count_if(lines.begin(), lines.end(), [&](const Line &line) { return line.section->stage == stage; }));
        };
        const std::size_t nodes = in_stage(1);
        project_.network.reserve(nodes, in_stage(2));
        node_lines_.reserve(nodes);
    }

    std::vector<Line> split(std::string_view text) const {
        // A UTF-8 byte order mark, written by some editors, is not part of the first line.
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        std::vector<Line> lines;
        const SectionName *section = nullptr;
        std::size_t number = 0;
        while (!text.empty() || number == 0) {
            const std::size_t end = text.find('\n');
            const std::string_view raw = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            ++number;
            std::string_view content = trim(raw);
            // The engine's own sections are written behind this mark, which EPANET reads as a comment.
            if (content.substr(0, extension_mark.size()) == extension_mark)
                content = trim(content.substr(extension_mark.size()));
            if (!content.empty() && content.front() == '[') {
                section = find_section(content, number);
                if (section->section == Section::End)
                    break;
                continue;
            }
            if (content.empty() || content.front() == ';')
                continue;
            if (!section)
                fail_at(number, ModelError(Status::Syntax, "data before the first section"));
            lines.push_back({number, section, content});
        }
        return lines;
    }

    const SectionName *find_section(std::string_view header, std::size_t number) const {
        const std::size_t close = header.find(']');
        if (close == std::string_view::npos)
            fail_at(number, ModelError(Status::Syntax, "section header without ']'"));
        const std::string_view name = trim(header.substr(1, close - 1));
        for (const auto &entry : section_names)
            if (iequals(entry.name, name))
                return &entry;
        fail_at(number, ModelError(Status::UnknownSection, "[" + std::string(name.substr(0, 60)) + "]"));
    }

    void handle_guarded(const Line &line) {
        // A new rule ends the one before, which reports its own errors at its own line.
        if (line.section->section == Section::Rules && starts_rule(line.text))
            finish_rule();
        try {
            handle(line);
        } catch (const ModelError &error) {
            fail_at(line.number, ModelError(error.status(), std::string(error.what()) + " in [" +
                                                                std::string(line.section->name) + "]"));
        }
    }

    void handle(const Line &line) {
        Network &network = project_.network;
        Settings &settings = project_.settings;
        if (line.section->section == Section::Title) {
            settings.title.emplace_back(line.text);
            return;
        }
        if (line.section->section == Section::Kept) {
            keep(line);
            return;
        }
        std::string comment;
        const std::vector<std::string> tokens = tokenize(strip_comment(line.text, &comment));
        if (tokens.empty())
            return;
        switch (line.section->section) {
        case Section::Junctions: add_node(line, parse_node_line(NodeKind::Junction, tokens, network)); break;
        case Section::Reservoirs: add_node(line, parse_node_line(NodeKind::Reservoir, tokens, network)); break;
        case Section::Tanks:
            // EPANET reads a tank line without levels as a reservoir.
            add_node(line, parse_node_line(tokens.size() <= 3 ? NodeKind::Reservoir : NodeKind::Tank, tokens, network));
            break;
        case Section::Pipes: add_link(line, parse_link_line(LinkKind::Pipe, tokens, network)); break;
        case Section::Pumps: add_link(line, parse_link_line(LinkKind::Pump, tokens, network)); break;
        case Section::Valves: add_link(line, parse_link_line(LinkKind::Valve, tokens, network)); break;
        case Section::Demands: demand(tokens, comment); break;
        case Section::Patterns: pattern(tokens); break;
        case Section::Curves: curve(tokens); break;
        case Section::Controls: network.controls.push_back(parse_control(tokens, network)); break;
        case Section::Rules: rule_line(line.number, tokens); break;
        case Section::Coordinates: coordinates(tokens); break;
        case Section::Vertices: vertex(tokens); break;
        case Section::Times: apply_time_line(settings.times, tokens); break;
        case Section::Options: option(tokens); break;
        case Section::Quality: node_value(tokens, "INITIAL_QUALITY"); break;
        case Section::Sources: read_source_line(tokens, network); break;
        case Section::Mixing: read_mixing_line(tokens, network); break;
        case Section::Reactions: read_reaction_line(tokens, network, settings.reactions); break;
        case Section::Emitters:
            // EPANET ignores the emitter of a tank or reservoir.
            if (node_of(tokens[0]).kind == NodeKind::Junction)
                node_value(tokens, "EMITTER_COEFFICIENT");
            break;
        case Section::Status: status(tokens); break;
        case Section::Tags: tag(tokens); break;
        case Section::DemandCodes: demand_code(tokens); break;
        case Section::Zones: zone(tokens); break;
        case Section::Selections: selection(tokens); break;
        case Section::Measures: measure(tokens); break;
        case Section::RefDate: settings.reference_date = parse_date(tokens); break;
        case Section::Title:
        case Section::Kept:
        case Section::End: break;
        }
    }

    void add_node(const Line &line, Node node) {
        project_.network.add_node(std::move(node));
        node_lines_.push_back(line.number);
    }

    // Adds a link whose end nodes come earlier in the file, as EPANET requires.
    void add_link(const Line &line, Link link) {
        for (const std::string *end : {&link.from, &link.to})
            if (node_lines_[*project_.network.nodes().find(*end)] > line.number)
                throw ModelError(Status::UnknownNode, "'" + *end + "' is defined after the link");
        project_.network.add_link(std::move(link));
    }

    // A kept line, checked as far as EPANET checks it: [ENERGY] lines start with one of its
    // keywords, [LEAKAGE] lines name a pipe and give two numbers.
    void keep(const Line &line) {
        const std::vector<std::string> tokens = tokenize(strip_comment(line.text));
        const std::string_view name = line.section->name;
        if (!tokens.empty() && name == "LEAKAGE")
            check_leakage(tokens);
        if (!tokens.empty() && name == "ENERGY") {
            static constexpr std::string_view energy[] = {"GLOB", "PUMP", "DEMA"};
            if (std::none_of(std::begin(energy), std::end(energy),
                             [&](std::string_view word) { return starts_with_keyword(tokens[0], word); }))
                throw ModelError(Status::UnknownKeyword, "'" + tokens[0] + "'");
        }
        auto &kept = project_.settings.kept_sections;
        if (kept.empty() || kept.back().name != line.section->name)
            kept.push_back({std::string(line.section->name), {}});
        kept.back().lines.emplace_back(line.text);
    }

    // A [LEAKAGE] line: a known link, then a leak area and its expansion that are
    // not negative (EPANET ignores the line on a link that is not a pipe).
    void check_leakage(const std::vector<std::string> &tokens) {
        require_size(tokens, 3, tokens.size(), "link, leak area and expansion");
        link_of(tokens[0]);
        constexpr std::pair<std::string_view, std::size_t> fields[] = {{"leak area", 1}, {"leak expansion", 2}};
        for (const auto &[what, pos] : fields)
            if (!(require_number(tokens[pos], what) >= 0.0))
                throw ModelError(Status::BadValue, std::string(what) + " '" + tokens[pos] + "'");
    }

    static void require_size(const std::vector<std::string> &tokens, std::size_t least, std::size_t most,
                             const char *form) {
        if (tokens.size() < least)
            throw ModelError(Status::MissingField, std::string("expected ") + form);
        if (tokens.size() > most)
            throw ModelError(Status::ExtraField, "'" + tokens[most] + "' after " + form);
    }

    Node &node_of(const std::string &id) {
        const auto pos = project_.network.nodes().find(id);
        if (!pos)
            throw ModelError(Status::UnknownNode, "'" + id + "'");
        return project_.network.node(*pos);
    }

    Link &link_of(const std::string &id) {
        const auto pos = project_.network.links().find(id);
        if (!pos)
            throw ModelError(Status::UnknownLink, "'" + id + "'");
        return project_.network.link(*pos);
    }

    // A [DEMANDS] line: the first one of a junction replaces the demand of its [JUNCTIONS] line.
    void demand(const std::vector<std::string> &tokens, const std::string &category) {
        require_size(tokens, 2, 3, "junction demand [pattern] [;category]");
        Node &node = node_of(tokens[0]);
        if (node.kind != NodeKind::Junction) // EPANET ignores the demand of a tank or reservoir
            return;
        Demand entry{category.empty() ? std::string(default_demand_code) : category,
                     require_number(tokens[1], "demand"), {}};
        if (tokens.size() > 2) {
            if (!project_.network.patterns.contains(tokens[2]))
                throw ModelError(Status::UnknownPattern, "'" + tokens[2] + "'");
            entry.pattern = tokens[2];
        }
        project_.network.ensure_code(entry.code);
        if (demands_replaced_.insert(node.id).second)
            node.demands.clear();
        node.demands.push_back(std::move(entry));
    }

    void pattern(const std::vector<std::string> &tokens) {
        require_size(tokens, 2, tokens.size(), "id multiplier...");
        Pattern *target = project_.network.patterns.get(tokens[0]);
        if (!target)
            target = &project_.network.patterns.add({require_id(tokens[0]), {}});
        for (std::size_t i = 1; i < tokens.size(); ++i)
            target->factors.push_back(require_number(tokens[i], "multiplier"));
    }

    // A [CURVES] line: id x y, then the curve's type word where EPANET writes it. As in EPANET,
    // one point per line: further fields are ignored.
    void curve(const std::vector<std::string> &tokens) {
        if (tokens.size() < 3)
            throw ModelError(Status::MissingField, "expected id x y");
        const Point point{require_number(tokens[1], "x"), require_number(tokens[2], "y")};
        Curve *target = project_.network.curves.get(tokens[0]);
        if (!target)
            target = &project_.network.curves.add({require_id(tokens[0]), {}, {}});
        if (tokens.size() > 3 && curve_type_keyword(tokens[3]))
            target->type = *curve_type_keyword(tokens[3]);
        target->points.push_back(point);
    }

    // [RULES] lines: "RULE id" opens a rule whose clauses follow on the next lines.
    static bool starts_rule(std::string_view text) {
        const std::vector<std::string> words = tokenize(strip_comment(text));
        return !words.empty() && iequals(words[0], "RULE");
    }

    void rule_line(std::size_t number, const std::vector<std::string> &tokens) {
        if (iequals(tokens[0], "RULE")) {
            require_size(tokens, 2, 2, "RULE id");
            rule_tokens_ = {tokens[1]};
            rule_line_ = number;
            return;
        }
        if (rule_tokens_.empty())
            throw ModelError(Status::Syntax, "rule clause before RULE");
        rule_tokens_.insert(rule_tokens_.end(), tokens.begin(), tokens.end());
    }

    void finish_rule() {
        if (rule_tokens_.empty())
            return;
        try {
            Rule rule = parse_rule(rule_tokens_, project_.network);
            if (project_.network.rules.contains(rule.id))
                throw ModelError(Status::DuplicateId, "rule '" + rule.id + "'");
            project_.network.rules.add(std::move(rule));
        } catch (const ModelError &error) {
            fail_at(rule_line_, ModelError(error.status(), std::string(error.what()) + " in [RULES]"));
        }
        rule_tokens_.clear();
    }

    // The point of a map line "id x y ...", or nothing when it has none. EPANET skips lines
    // without a point, and points of elements that do not exist.
    static std::optional<Point> map_point(const std::vector<std::string> &tokens) {
        const auto x = tokens.size() >= 3 ? parse_number(tokens[1]) : std::nullopt;
        const auto y = tokens.size() >= 3 ? parse_number(tokens[2]) : std::nullopt;
        return x && y ? std::optional<Point>(Point{*x, *y}) : std::nullopt;
    }

    void coordinates(const std::vector<std::string> &tokens) {
        const auto point = map_point(tokens);
        const auto pos = project_.network.nodes().find(tokens[0]);
        if (point && pos)
            project_.network.node(*pos).position = point;
    }

    void vertex(const std::vector<std::string> &tokens) {
        const auto point = map_point(tokens);
        const auto pos = project_.network.links().find(tokens[0]);
        if (point && pos)
            project_.network.link(*pos).vertices.push_back(*point);
    }

    // An [OPTIONS] line. A PATTERN naming no pattern is kept: demands then follow no pattern, as in EPANET.
    // A MINIMUM PRESSURE raises a REQUIRED PRESSURE still at its default to 0.1 above it, as in EPANET.
    void option(const std::vector<std::string> &tokens) {
        const auto entry = parse_option_line(tokens);
        if (!entry)
            return;
        Settings &settings = project_.settings;
        if (entry->key == "QUALITY")
            require_trace_node(project_.network, parse_quality_option(tokenize(entry->value)));
        settings.set_option(entry->key, entry->value);
        if (entry->key == "MINIMUM PRESSURE" && settings.option("REQUIRED PRESSURE").value_or("0.1") == "0.1")
            settings.set_option("REQUIRED PRESSURE", format_number(*parse_number(entry->value) + 0.1));
        // EPANET wants the required pressure at least 0.1 above the minimum.
        const double minimum = parse_number(settings.option("MINIMUM PRESSURE").value_or("0")).value_or(0.0);
        const double required = parse_number(settings.option("REQUIRED PRESSURE").value_or("0.1")).value_or(0.1);
        if (required - minimum < 0.1 - 1e-9)
            throw ModelError(Status::BadValue, "REQUIRED PRESSURE must exceed MINIMUM PRESSURE by 0.1");
    }

    // A "node value" line setting one numeric attribute through the checked attribute edit.
    void node_value(const std::vector<std::string> &tokens, std::string_view attribute) {
        require_size(tokens, 2, 2, "node value");
        const auto ref = find_element(project_.network, ElementType::Node, tokens[0]);
        if (!ref)
            throw ModelError(Status::UnknownNode, "'" + tokens[0] + "'");
        write_value(project_, *ref, *find_attribute(attribute), tokens[1]);
    }

    // A [STATUS] line: OPEN, CLOSED or ACTIVE, or a number (pump speed or valve setting).
    void status(const std::vector<std::string> &tokens) {
        require_size(tokens, 2, 2, "link status");
        Link &link = link_of(tokens[0]);
        const std::string &value = tokens[1];
        // A pump's initial speed follows its status, as in EPANET: 0 when closed, 1 when opened.
        if (iequals(value, "OPEN")) {
            link.status = LinkStatus::Open;
            if (link.kind == LinkKind::Pump)
                link.speed = 1.0;
        } else if (iequals(value, "CLOSED")) {
            link.status = LinkStatus::Closed;
            if (link.kind == LinkKind::Pump)
                link.speed = 0.0;
        } else if (!parse_number(value)) // ACTIVE too: EPANET's [STATUS] does not take it
            throw ModelError(Status::BadValue, "status '" + value + "' of '" + link.id + "'");
        else if (link.kind == LinkKind::Pipe) // EPANET ignores a setting given to a pipe
            return;
        else if (link.kind == LinkKind::Pump) {
            link.speed = require_number(value, "speed");
            link.status = link.speed == 0.0 ? LinkStatus::Closed : LinkStatus::Open;
        } else {
            link.setting = require_number(value, "setting");
            link.status = LinkStatus::Active;
        }
    }

    // A [TAGS] line; words after the tag are ignored, as in EPANET.
    void tag(const std::vector<std::string> &tokens) {
        require_size(tokens, 3, tokens.size(), "NODE|LINK id tag");
        if (iequals(tokens[0], "NODE"))
            node_of(tokens[1]).tag = require_id(tokens[2]);
        else if (iequals(tokens[0], "LINK"))
            link_of(tokens[1]).tag = require_id(tokens[2]);
        else
            throw ModelError(Status::UnknownKeyword, "'" + tokens[0] + "', expected NODE or LINK");
    }

    void demand_code(const std::vector<std::string> &tokens) {
        require_size(tokens, 1, 2, "code [description]");
        if (project_.network.codes.contains(tokens[0]))
            throw ModelError(Status::DuplicateId, "demand code '" + tokens[0] + "'");
        project_.network.codes.add({require_code(tokens[0]), tokens.size() > 1 ? tokens[1] : std::string()});
    }

    void zone(const std::vector<std::string> &tokens) {
        require_size(tokens, 1, tokens.size(), "zone [node...]");
        Zone *target = project_.network.zones.get(tokens[0]);
        if (!target)
            target = &project_.network.zones.add({require_code(tokens[0]), {}});
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            node_of(tokens[i]);
            target->nodes.push_back(tokens[i]);
        }
    }

    void selection(const std::vector<std::string> &tokens) {
        require_size(tokens, 2, tokens.size(), "name type [id...]");
        const auto type = element_type_from_keyword(tokens[1]);
        if (!type)
            throw ModelError(Status::UnknownElementType, "'" + tokens[1] + "'");
        Selection *target = project_.network.selections.get(tokens[0]);
        if (!target)
            target = &project_.network.selections.add({require_id(tokens[0]), *type, {}});
        else if (target->type != *type)
            throw ModelError(Status::BadValue, "selection '" + tokens[0] + "' holds another element type");
        for (std::size_t i = 2; i < tokens.size(); ++i) {
            if (!find_element(project_.network, *type, tokens[i]))
                throw ModelError(is_node_type(*type) ? Status::UnknownNode : Status::UnknownLink,
                                 "'" + tokens[i] + "'");
            target->members.push_back(tokens[i]);
        }
    }

    // A [MEASURES] line: "type id attribute time value", one point per line in time order.
    void measure(const std::vector<std::string> &tokens) {
        require_size(tokens, 5, 5, "type id attribute time value");
        const auto type = element_type_from_keyword(tokens[0]);
        if (!type)
            throw ModelError(Status::UnknownElementType, "'" + tokens[0] + "'");
        const auto ref = find_element(project_.network, *type, tokens[1]);
        if (!ref)
            throw ModelError(is_node_type(*type) ? Status::UnknownNode : Status::UnknownLink, "'" + tokens[1] + "'");
        const AttributeInfo *attr = find_attribute(tokens[2]);
        if (!attr || attr->value != ValueKind::Number)
            throw ModelError(Status::UnknownAttribute, "'" + tokens[2] + "'");
        const int index = static_cast<int>(attr->id);
        const Measurement point{parse_duration({tokens[3]}), require_number(tokens[4], "value")};
        auto &all = project_.network.series;
        const ElementType family = family_of(*type);
        for (auto &series : all)
            if (series.family == family && series.element == tokens[1] && series.attribute == index) {
                if (point.seconds <= series.points.back().seconds)
                    throw ModelError(Status::BadTime, "measurements must be in increasing time order");
                series.points.push_back(point);
                return;
            }
        all.push_back({family, tokens[1], index, {point}});
    }

    std::string_view source_;
    Project project_;
    std::set<std::string> demands_replaced_;
    std::vector<std::size_t> node_lines_; // file line of each node, by position
    std::vector<std::string> rule_tokens_;
    std::size_t rule_line_ = 0;
};

} // namespace

Project parse_inp(std::string_view text, std::string_view source) { return InpParser(source).parse(text); }

std::string read_file_bytes(const std::filesystem::path &path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        throw ModelError(Status::FileNotFound, "'" + path.string() + "'");
    // A folder, pipe or device exists but holds no network file.
    if (!std::filesystem::is_regular_file(status))
        throw ModelError(Status::FileUnreadable, "'" + path.string() + "' is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ModelError(Status::FileUnreadable, "'" + path.string() + "'");
    std::string bytes;
    char buffer[1 << 16];
    // An error part way (an unreadable block) must not pass for the end of the file.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad() || !in.eof())
        throw ModelError(Status::FileUnreadable, "'" + path.string() + "'");
    return bytes;
}

Outcome read_inp_file(const std::filesystem::path &path, Project &project) noexcept {
    return guarded([&] {
        Project loaded = parse_inp(read_file_bytes(path), path.filename().string());
        project = std::move(loaded);
    });
}

} // namespace pyqul::model
