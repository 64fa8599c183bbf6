// inp_writer.cpp - network file writing, section by section, in the order EPANET documents them.
#include "model/inp_writer.hpp"

#include "model/attributes.hpp"
#include "model/inp_lines.hpp"
#include "model/text.hpp"

#include "model/inp_reader.hpp"

#include <fstream>
#include <utility>

namespace pyqul::model {

namespace {

// Items per line where a section lists many values for one name.
constexpr std::size_t per_line = 8;

// InpWriter builds the whole file in out_ in one pass and holds references to the project and
// options, so both must outlive it. write() moves out_ away, so each object serves one call.
class InpWriter {
public:
    InpWriter(const Project &project, const WriteOptions &options) : project_(project), options_(options) {}

    // Node and link sections come before the others, and the engine's own sections come last,
    // behind the extension mark. The text closes with [END].
    std::string write() {
        const Network &network = project_.network;
        section("TITLE");
        for (const auto &line : project_.settings.title)
            out_ += line + "\n";
        node_runs();
        link_runs();
        tags();
        demands();
        statuses();
        patterns();
        section("CURVES");
        for (const auto &curve : network.curves)
            for (std::size_t i = 0; i < curve.points.size(); ++i) {
                const Point &point = curve.points[i];
                out_ += curve.id + " " + format_number(point.x) + " " + format_number(point.y);
                // The type goes after the first point, where EPANET writes it.
                out_ += i == 0 && !curve.type.empty() ? " " + curve.type + "\n" : "\n";
            }
        section("CONTROLS");
        for (const auto &control : network.controls)
            out_ += format_control(control) + "\n";
        section("RULES");
        for (std::size_t i = 0; i < network.rules.size(); ++i) {
            // A blank line separates consecutive rules. No blank line comes before the first rule.
            if (i > 0)
                out_ += "\n";
            for (const auto &line : format_rule(network.rules[i]))
                out_ += line + "\n";
        }
        node_values();
        lines("SOURCES", source_lines(network));
        lines("MIXING", mixing_lines(network));
        lines("REACTIONS", reaction_lines(network, project_.settings.reactions));
        // Kept sections are written line for line in their stored order, after [REACTIONS] and
        // before [TIMES].
        for (const auto &kept : project_.settings.kept_sections)
            lines(kept.name, kept.lines);
        section("TIMES");
        for (const auto &line : time_lines(project_.settings.times))
            out_ += line + "\n";
        section("OPTIONS");
        for (const auto &option : project_.settings.options)
            out_ += option.key + " " + option.value + "\n";
        geometry();
        // The engine's sections follow all EPANET sections, so EPANET meets them only as comment
        // lines.
        if (options_.extensions)
            out_ += marked(extensions());
        // out_ is never empty here, because [TITLE] was written first. The leading newline
        // therefore separates [END] from the last section.
        out_ += "\n[END]\n";
        return std::move(out_);
    }

private:
    // A blank line precedes every header except the first one in the buffer. Because of this the
    // text starts directly with "[TITLE]".
    void section(std::string_view name) {
        if (!out_.empty())
            out_ += "\n";
        out_ += "[" + std::string(name) + "]\n";
    }

    // A section of ready-made lines.
    void lines(std::string_view name, const std::vector<std::string> &content) {
        section(name);
        for (const auto &line : content)
            out_ += line + "\n";
    }

    // Nodes in model order; a new section starts whenever the kind changes, so that
    // reading the file back gives the same node numbers.
    void node_runs() {
        const Network &network = project_.network;
        const Node *previous = nullptr;
        // For nodes ordered junction, junction, tank, junction, this writes [JUNCTIONS], [TANKS]
        // and then [JUNCTIONS] again. Any kind other than junction or tank is written as
        // [RESERVOIRS].
        for (const auto &node : network.nodes()) {
            if (!previous || previous->kind != node.kind)
                section(node.kind == NodeKind::Junction ? "JUNCTIONS"
                        : node.kind == NodeKind::Tank   ? "TANKS"
                                                        : "RESERVOIRS");
            out_ += node_line(node) + "\n";
            previous = &node;
        }
    }

    void link_runs() {
        const Link *previous = nullptr;
        // Links follow the same rule as nodes: a new header starts at each change of kind. Any
        // kind other than pipe or pump goes under [VALVES].
        for (const auto &link : project_.network.links()) {
            if (!previous || previous->kind != link.kind)
                section(link.kind == LinkKind::Pipe ? "PIPES" : link.kind == LinkKind::Pump ? "PUMPS" : "VALVES");
            out_ += link_line(link) + "\n";
            previous = &link;
        }
    }

    void tags() {
        section("TAGS");
        for (const auto &node : project_.network.nodes())
            if (!node.tag.empty())
                out_ += "NODE " + node.id + " " + node.tag + "\n";
        for (const auto &link : project_.network.links())
            if (!link.tag.empty())
                out_ += "LINK " + link.id + " " + link.tag + "\n";
    }

    // Demands that the [JUNCTIONS] line cannot hold, each with its code as category.
    void demands() {
        section("DEMANDS");
        for (const auto &node : project_.network.nodes()) {
            // Nodes for which junction_demand_inline holds are skipped. Their demands belong on
            // the [JUNCTIONS] line, and writing them here too would add them twice.
            if (junction_demand_inline(node))
                continue;
            for (const auto &demand : node.demands) {
                // A demand of 2.5 with pattern P1 and code "fire" becomes "J1 2.5 P1 ;fire". With
                // the default code the line ends after the pattern.
                out_ += node.id + " " + format_number(demand.base);
                if (!demand.pattern.empty())
                    out_ += " " + demand.pattern;
                // The default code is what a line without category reads as.
                out_ += demand.code == default_demand_code ? "\n" : " ;" + demand.code + "\n";
            }
        }
    }

    // Initial status that the link lines do not carry: closed check-valve pipes and
    // every pump or valve whose status differs from its kind's default. A valve set active
    // cannot be written (EPANET's [STATUS] does not take ACTIVE): it reads back as its default.
    void statuses() {
        section("STATUS");
        for (const auto &link : project_.network.links()) {
            const bool pipe_cv_closed =
                link.kind == LinkKind::Pipe && link.check_valve && link.status == LinkStatus::Closed;
            const bool pump_closed = link.kind == LinkKind::Pump && link.status == LinkStatus::Closed;
            // A GPV starts open, the other valves active.
            const LinkStatus valve_default = link.valve_type == ValveType::GPV ? LinkStatus::Open : LinkStatus::Active;
            const bool valve_fixed = link.kind == LinkKind::Valve && link.status != valve_default;
            // Open pipes, open pumps and valves left at their default get no line here. A pipe
            // without a check valve is left out whatever its status.
            if (pipe_cv_closed || pump_closed || valve_fixed)
                out_ += link.id + " " + std::string(link_status_keyword(link.status)) + "\n";
        }
    }

    void patterns() {
        section("PATTERNS");
        for (const auto &pattern : project_.network.patterns)
            for (std::size_t i = 0; i < pattern.factors.size(); i += per_line) {
                out_ += pattern.id;
                for (std::size_t k = i; k < pattern.factors.size() && k < i + per_line; ++k)
                    out_ += " " + format_number(pattern.factors[k]);
                out_ += "\n";
            }
    }

    void node_values() {
        section("EMITTERS");
        for (const auto &node : project_.network.nodes())
            if (node.emitter != 0.0)
                out_ += node.id + " " + format_number(node.emitter) + "\n";
        section("QUALITY");
        for (const auto &node : project_.network.nodes())
            if (node.initial_quality != 0.0)
                out_ += node.id + " " + format_number(node.initial_quality) + "\n";
    }

    void geometry() {
        section("COORDINATES");
        for (const auto &node : project_.network.nodes())
            if (node.position)
                out_ += node.id + " " + format_number(node.position->x) + " " + format_number(node.position->y) + "\n";
        section("VERTICES");
        for (const auto &link : project_.network.links())
            for (const auto &point : link.vertices)
                out_ += link.id + " " + format_number(point.x) + " " + format_number(point.y) + "\n";
    }

    // A name followed by its members, several lines when they are many.
    void listing(const std::string &head, const std::vector<std::string> &members) {
        // An empty member list still writes the head alone, so the name itself is kept. Twenty
        // members give three lines, each starting with the head.
        if (members.empty())
            out_ += head + "\n";
        for (std::size_t i = 0; i < members.size(); i += per_line) {
            out_ += head;
            for (std::size_t k = i; k < members.size() && k < i + per_line; ++k)
                out_ += " " + members[k];
            out_ += "\n";
        }
    }

    // Every line of `text` behind the extension mark, so that EPANET skips it.
    static std::string marked(const std::string &text) {
        std::string result;
        std::size_t start = 0;
        // Empty lines stay empty and every other line gets the mark. For example, "[ZONES]\nZ1 A
        // B\n" becomes ";@[ZONES]\n;@Z1 A B\n".
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string_view line(text.data() + start, end - start);
            result += line.empty() ? "\n" : std::string(extension_mark) + std::string(line) + "\n";
            start = end + 1;
        }
        return result;
    }

    // The engine's own sections, as text.
    std::string extensions() {
        // The main text is set aside so that section() and listing() can write into out_. The
        // buffer starts as "\n", so even [DEMAND CODES] gets separating blank lines, and those
        // blank lines stay unmarked.
        const std::string saved = std::move(out_);
        out_ = "\n";
        const Network &network = project_.network;
        section("DEMAND CODES");
        for (const auto &code : network.codes)
            out_ += quote_if_needed(code.id) +
                    (code.description.empty() ? std::string() : " " + quote_if_needed(code.description)) + "\n";
        section("ZONES");
        for (const auto &zone : network.zones)
            listing(quote_if_needed(zone.id), zone.nodes);
        section("SELECTIONS");
        for (const auto &selection : network.selections)
            listing(selection.id + " " + std::string(element_type_keyword(selection.type)), selection.members);
        section("MEASURES");
        for (const auto &series : network.series) {
            // Each point of a measured series becomes one line that repeats family, element and
            // attribute keyword, followed by the time and the value.
            const std::string head = std::string(element_type_keyword(series.family)) + " " + series.element + " " +
                                     std::string(attribute_by_index(series.attribute)->keyword);
            for (const auto &point : series.points)
                out_ += head + " " + format_duration(point.seconds) + " " + format_number(point.value) + "\n";
        }
        // [REFDATE] is written only when a reference date is set.
        if (project_.settings.reference_date) {
            section("REFDATE");
            out_ += format_date(*project_.settings.reference_date) + "\n";
        }
        // std::exchange hands back the extension text and puts the main text back into out_ in one
        // step.
        return std::exchange(out_, saved);
    }

    const Project &project_;
    const WriteOptions &options_;
    std::string out_;
};

} // namespace

std::string format_inp(const Project &project, const WriteOptions &options) {
    return InpWriter(project, options).write();
}

void save_inp_file(const std::filesystem::path &path, const Project &project, const WriteOptions &options) {
    const std::string text = format_inp(project, options);
    // The temporary file sits beside the target with ".part" appended to the file name.
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // An open failure throws before anything is written, so an earlier file at `path` is left
        // untouched.
        if (!out)
            throw ModelError(Status::FileUnwritable, "'" + path.string() + "'");
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // The stream is checked after close, so errors that show up only when the buffer is
        // flushed are also caught. The partial temporary file is then removed.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw ModelError(Status::FileUnwritable, "'" + path.string() + "'");
        }
    }
    std::error_code ec;
    // `path` is replaced only after the whole text has been written. If the rename fails, the
    // temporary file is removed and the error code is reused for that.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        throw ModelError(Status::FileUnwritable, "'" + path.string() + "'");
    }
}

Outcome write_inp_file(const std::filesystem::path &path, const Project &project,
                       const WriteOptions &options) noexcept {
    // The header promises that this never throws. What save_inp_file throws comes back as the
    // Outcome.
    return guarded([&] { save_inp_file(path, project, options); });
}

} // namespace pyqul::model
