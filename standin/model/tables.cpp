// tables.cpp - attribute value tables, pattern and curve tables, and demand code totals.
#include "model/tables.hpp"

#include "model/access.hpp"
#include "model/attributes.hpp"
#include "model/status.hpp"
#include "model/text.hpp"

#include <algorithm>
#include <map>

namespace pyqul::model {

// Visits the elements of `type` by number from 1 to count and skips those the attribute does not
// apply to. Distinct values are tallied in ordered maps, so numbers come out ascending, then texts
// in byte order.
std::vector<TableEntry> table_entries(const Project &project, std::string_view table, ElementType type) {
    const AttributeInfo *attr = find_attribute(table);
    if (!attr)
        throw ModelError(Status::UnknownTable, "'" + std::string(table.substr(0, 60)) + "'");
    const Network &network = project.network;
    const int count = static_cast<int>(network.count(type));
    std::map<double, int> numbers;
    std::map<std::string, int> texts;
    for (int number = 1; number <= count; ++number) {
        const ElementRef ref = *element_at(network, type, number);
        if (!attribute_applies(network, ref, *attr))
            continue;
        // Numbers are keyed by exact double value, so 1.0 and 1.0000001 are separate entries.
        // Because 0.0 == -0.0, both zeros share one key.
        if (attr->value == ValueKind::Number)
            ++numbers[read_number(project, ref, *attr)];
        else if (std::string text = read_text(project, ref, *attr); !text.empty())
            ++texts[std::move(text)];
    }
    std::vector<TableEntry> entries;
    // Junction elevations 10, 10 and 12.5 give the entries ("10", 2) and ("12.5", 1), since
    // format_number writes the shortest round-trip text.
    for (const auto &[value, uses] : numbers)
        entries.push_back({format_number(value), uses});
    for (auto &[text, uses] : texts)
        entries.push_back({text, uses});
    return entries;
}

// The name is trimmed and upper-cased first, so " curves " and "Pattern" are both accepted.
std::vector<ValueTableEntry> value_table(const Project &project, std::string_view table) {
    const std::string name = upper(trim(table));
    std::vector<ValueTableEntry> entries;
    if (name == "PATTERNS" || name == "PATTERN") {
        for (const auto &pattern : project.network.patterns)
            entries.push_back({pattern.id, static_cast<int>(pattern.factors.size()), pattern.factors});
        return entries;
    }
    if (name == "CURVES" || name == "CURVE") {
        for (const auto &curve : project.network.curves) {
            // The count is twice the number of points because x and y alternate. Points (0,100)
            // and (50,80) give the values 0, 100, 50, 80 and a count of 4.
            ValueTableEntry entry{curve.id, static_cast<int>(curve.points.size() * 2), {}};
            for (const auto &point : curve.points) {
                entry.values.push_back(point.x);
                entry.values.push_back(point.y);
            }
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    // The message quotes the upper-cased name, cut to 60 characters.
    throw ModelError(Status::UnknownTable, "'" + name.substr(0, 60) + "'");
}

// Matches codes exactly and with case, and adds every matching demand, so a node listing "RES"
// twice counts both base values.
double node_code_demand(const Node &node, std::string_view code) {
    double total = 0.0;
    for (const auto &demand : node.demands)
        if (demand.code == code)
            total += demand.base;
    return total;
}

// For each code in the order it appears in network.codes, scans every node's demands.
std::vector<CodeSummary> code_summaries(const Network &network, bool used_only) {
    std::vector<CodeSummary> summaries;
    for (const auto &code : network.codes) {
        CodeSummary summary{code.id, 0.0, 0};
        for (const auto &node : network.nodes()) {
            const bool uses = std::any_of(node.demands.begin(), node.demands.end(),
                                          [&](const Demand &demand) { return demand.code == code.id; });
            // A node counts once, however many demands it has under the code. Node A with 5 and 3
            // under "RES" and node B with 2 give a demand of 10 over 2 nodes.
            if (uses) {
                ++summary.nodes;
                summary.demand += node_code_demand(node, code.id);
            }
        }
        // Without used_only, a code no node uses still appears with a demand of 0 and 0 nodes.
        if (!used_only || summary.nodes > 0)
            summaries.push_back(std::move(summary));
    }
    return summaries;
}

} // namespace pyqul::model
