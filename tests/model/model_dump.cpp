// model_dump.cpp - prints what the model reads from network files, one JSON line per file, for the Python tests.
//
//   model_dump FILE...                     the reading of each file (or its status and message)
//   model_dump --save DIR FILE...          reads each FILE, writes it in the default format to DIR/<n>.inp
//   model_dump --save-epanet DIR FILE...   the same in EPANET's format (no engine extensions)
//   model_dump --status FILE...            only the status of each reading (for profiling the reader)
#include "model/inp_lines.hpp"
#include "model/inp_reader.hpp"
#include "model/inp_writer.hpp"
#include "model/project.hpp"
#include "model/quality.hpp"
#include "model/text.hpp"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

using namespace pyqul::model;

namespace {

// A JSON string literal of a text (bytes above 0x7f pass through unchanged).
std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Builds one JSON object field by field.
class Object {
public:
    // Each field goes through raw, so keys are escaped by json_text and fields appear in the order
    // they are called.
    Object &text(std::string_view key, std::string_view value) { return raw(key, json_text(value)); }
    Object &number(std::string_view key, double value) { return raw(key, format_number(value)); }
    Object &flag(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    Object &raw(std::string_view key, const std::string &json) {
        // The opening brace is the only character before the first field. A comma is added only
        // once out_ holds more than that, so the first field has no comma in front of it.
        out_ += (out_.size() > 1 ? std::string(",") : std::string()) + json_text(key) + ":" + json;
        return *this;
    }
    // Closes the object on a copy, so out_ is left open; a builder with no fields gives "{}".
    std::string str() const { return out_ + "}"; }

private:
    std::string out_ = "{";
};

// A JSON array of the items that `each` turns into JSON.
template <class Range, class Each> std::string array(const Range &range, Each each) {
    // Uses the same comma rule as Object. An empty range gives "[]".
    std::string out = "[";
    for (const auto &item : range)
        out += (out.size() > 1 ? std::string(",") : std::string()) + each(item);
    return out + "]";
}

// A point is written as a two-number array [x,y].
std::string point(const Point &p) { return "[" + format_number(p.x) + "," + format_number(p.y) + "]"; }

// An optional number as JSON (null when absent).
std::string optional_number(const std::optional<double> &value) { return value ? format_number(*value) : "null"; }

// Enumerations such as kind are written as their integer values. The position and the source are
// null when the node has none. bulk_in_effect is what tank_bulk derives from the node and the
// project's reactions, next to the node's own optional bulk value.
std::string node_json(const Node &node, const Reactions &reactions) {
    Object o;
    o.text("id", node.id).number("kind", static_cast<int>(node.kind)).number("elevation", node.elevation);
    o.raw("demands", array(node.demands, [](const Demand &d) {
              return Object().text("code", d.code).number("base", d.base).text("pattern", d.pattern).str();
          }));
    o.text("pattern", node.pattern).number("emitter", node.emitter).number("initial_quality", node.initial_quality);
    o.number("initial_level", node.initial_level).number("min_level", node.min_level);
    o.number("max_level", node.max_level).number("diameter", node.diameter).number("min_volume", node.min_volume);
    o.text("volume_curve", node.volume_curve).flag("overflow", node.overflow).text("tag", node.tag);
    o.raw("position", node.position ? point(*node.position) : "null");
    o.raw("source", node.source ? Object()
                                      .text("type", source_type_keyword(node.source->type))
                                      .number("strength", node.source->strength)
                                      .text("pattern", node.source->pattern)
                                      .str()
                                : "null");
    o.text("mixing", mixing_keyword(node.mixing)).number("mixing_fraction", node.mixing_fraction);
    o.raw("bulk", optional_number(node.bulk)).number("bulk_in_effect", tank_bulk(node, reactions));
    return o.str();
}

// The headloss formula is passed through because pipe_wall takes it into account for the wall
// coefficient in effect.
std::string link_json(const Link &link, const Reactions &reactions, std::string_view headloss) {
    Object o;
    o.text("id", link.id).number("kind", static_cast<int>(link.kind)).text("from", link.from).text("to", link.to);
    o.number("length", link.length).number("diameter", link.diameter).number("roughness", link.roughness);
    o.number("minor_loss", link.minor_loss).flag("check_valve", link.check_valve);
    o.text("status", link_status_keyword(link.status)).number("power", link.power).text("curve", link.curve);
    o.number("speed", link.speed).text("pattern", link.pattern);
    o.text("valve_type", valve_type_keyword(link.valve_type)).number("setting", link.setting);
    o.raw("vertices", array(link.vertices, point)).text("tag", link.tag);
    o.raw("bulk", optional_number(link.bulk)).raw("wall", optional_number(link.wall));
    o.number("bulk_in_effect", pipe_bulk(link, reactions)).number("wall_in_effect", pipe_wall(link, reactions, headloss));
    return o.str();
}

// Action and trigger are written as integers, and seconds is converted to double to go through
// number. The text field carries format_control's rendering of the control.
std::string control_json(const Control &c) {
    Object o;
    o.text("link", c.link).number("action", static_cast<int>(c.action)).number("setting", c.setting);
    o.number("trigger", static_cast<int>(c.trigger)).text("node", c.node).number("level", c.level);
    o.number("seconds", static_cast<double>(c.seconds)).flag("enabled", c.enabled);
    return o.text("text", format_control(c)).str();
}

// Only the counts of premises and actions are written, not their contents. The priority is null
// when the rule has none.
std::string rule_json(const Rule &rule) {
    Object o;
    o.text("id", rule.id).number("premises", static_cast<double>(rule.premises.size()));
    o.number("then", static_cast<double>(rule.then_actions.size()));
    o.number("else", static_cast<double>(rule.else_actions.size()));
    o.raw("priority", rule.priority ? format_number(*rule.priority) : "null");
    return o.flag("enabled", rule.enabled).str();
}

// Every time value is converted to double for number; the statistic is written as text.
std::string times_json(const Times &t) {
    Object o;
    o.number("duration", static_cast<double>(t.duration)).number("hydraulic_step", static_cast<double>(t.hydraulic_step));
    o.number("quality_step", static_cast<double>(t.quality_step)).number("rule_step", static_cast<double>(t.rule_step));
    o.number("pattern_step", static_cast<double>(t.pattern_step));
    o.number("pattern_start", static_cast<double>(t.pattern_start));
    o.number("report_step", static_cast<double>(t.report_step)).number("report_start", static_cast<double>(t.report_start));
    o.number("start_clocktime", static_cast<double>(t.start_clocktime)).text("statistic", t.statistic);
    return o.str();
}

std::string reactions_json(const Reactions &r) {
    Object o;
    o.number("bulk_order", r.bulk_order).number("wall_order", r.wall_order).number("tank_order", r.tank_order);
    o.number("global_bulk", r.global_bulk).number("global_wall", r.global_wall);
    o.number("limiting_potential", r.limiting_potential).number("roughness_correlation", r.roughness_correlation);
    return o.str();
}

// Indexes a four-entry table by the type's integer value, so the type must convert to 0 to 3.
std::string quality_json(const QualityOption &q) {
    static constexpr std::string_view types[] = {"NONE", "CHEMICAL", "AGE", "TRACE"};
    Object o;
    o.text("type", types[static_cast<std::size_t>(q.type)]).text("chemical", q.chemical).text("units", q.units);
    return o.text("trace_node", q.trace_node).str();
}

// Status 0 comes first, so a reader can tell this line apart from failure_json output, which
// carries the outcome's own status. The headloss option defaults to "H-W" when it is not set.
std::string project_json(const Project &project) {
    const Network &net = project.network;
    const Reactions &reactions = project.settings.reactions;
    const std::string headloss = project.settings.option("HEADLOSS").value_or("H-W");
    Object o;
    o.number("status", 0);
    o.raw("nodes", array(net.nodes(), [&](const Node &node) { return node_json(node, reactions); }));
    o.raw("links", array(net.links(), [&](const Link &link) { return link_json(link, reactions, headloss); }));
    o.raw("patterns", array(net.patterns, [](const Pattern &p) {
              return Object().text("id", p.id).raw("factors", array(p.factors, [](double f) { return format_number(f); })).str();
          }));
    o.raw("curves", array(net.curves, [](const Curve &c) {
              return Object().text("id", c.id).raw("points", array(c.points, point)).text("type", c.type).str();
          }));
    o.raw("controls", array(net.controls, control_json));
    o.raw("rules", array(net.rules, rule_json));
    o.raw("codes", array(net.codes, [](const DemandCode &c) {
              return Object().text("id", c.id).text("description", c.description).str();
          }));
    // Options are written as [key,value] pairs in stored order, not as an object, so repeated keys
    // and their order survive.
    o.raw("options", array(project.settings.options, [](const Option &opt) {
              return "[" + json_text(opt.key) + "," + json_text(opt.value) + "]";
          }));
    o.raw("times", times_json(project.settings.times));
    o.raw("reactions", reactions_json(reactions)).raw("quality", quality_json(quality_option(project.settings)));
    o.raw("title", array(project.settings.title, [](const std::string &line) { return json_text(line); }));
    return o.str();
}

// Also used for successful readings in --status mode, where it gives the outcome's status and
// message.
std::string failure_json(const Outcome &outcome) {
    return Object().number("status", static_cast<int>(outcome.status)).text("message", outcome.message).str();
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // Save mode needs a folder in args[1]; the files to read follow from args[2] on.
    if (args.size() >= 2 && (args[0] == "--save" || args[0] == "--save-epanet")) {
        for (std::size_t n = 2; n < args.size(); ++n) {
            Project project;
            Outcome outcome = read_inp_file(std::string(args[n]), project);
            // Output files are named by position among the inputs: the first file read becomes
            // 0.inp, the next 1.inp.
            const auto target = std::filesystem::path(std::string(args[1])) / (std::to_string(n - 2) + ".inp");
            if (outcome.ok())
                outcome = write_inp_file(target, project, WriteOptions{args[0] == "--save"});
            // Prints one line per input: {"status":0} on success, otherwise the failing read's or
            // write's status and message.
            std::cout << (outcome.ok() ? Object().number("status", 0).str() : failure_json(outcome)) << "\n";
        }
        return 0;
    }
    // In status mode the flag itself is skipped, and every other argument is read as a file.
    const bool status_only = !args.empty() && args[0] == "--status";
    for (const std::string_view file : std::span(args).subspan(status_only ? 1 : 0)) {
        Project project;
        const Outcome outcome = read_inp_file(std::string(file), project);
        if (status_only)
            std::cout << failure_json(outcome) << "\n";
        else
            std::cout << (outcome.ok() ? project_json(project) : failure_json(outcome)) << "\n";
    }
    // The exit code is 0 even when readings fail; failures are reported only in the printed lines.
    return 0;
}
