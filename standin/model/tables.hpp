// tables.hpp - tables of the model: values an attribute takes with their use counts, and value vectors.
#pragma once

#include "model/project.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

// One distinct value of an attribute over the elements of a type, and how many use it.
struct TableEntry {
    std::string item;
    int count = 0;

    bool operator==(const TableEntry &) const = default;
};

// The distinct values of attribute `table` (keyword or long name) over the elements of
// `type` that it applies to: numbers in increasing order, texts in byte order; empty
// texts are left out. Throws UnknownTable for a name that is no attribute.
std::vector<TableEntry> table_entries(const Project &project, std::string_view table, ElementType type);

// One entry of a table with value vectors: its identifier, its number of values and the values.
struct ValueTableEntry {
    std::string item;
    int count = 0;
    std::vector<double> values;

    bool operator==(const ValueTableEntry &) const = default;
};

// The entries of PATTERNS (multipliers) or CURVES (x1, y1, x2, y2, ...); any case, the
// singular forms too. Throws UnknownTable for another name.
std::vector<ValueTableEntry> value_table(const Project &project, std::string_view table);

// Demand totals of one demand code over the model.
struct CodeSummary {
    std::string code;
    double demand = 0.0; // sum of base demands under the code
    int nodes = 0;       // number of junctions with a demand under the code

    bool operator==(const CodeSummary &) const = default;
};

// The demand codes in definition order with their totals; with `used_only`, only the
// codes that at least one junction uses.
std::vector<CodeSummary> code_summaries(const Network &network, bool used_only);

// Sum of a node's base demands under one code (0 when it has none).
double node_code_demand(const Node &node, std::string_view code);

} // namespace pyqul::model
