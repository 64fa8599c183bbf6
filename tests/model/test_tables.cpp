// test_tables.cpp - attribute value tables, pattern and curve tables, and demand code totals.
#include "harness.hpp"

#include "fixtures.hpp"
#include "model/tables.hpp"

#include <vector>

using namespace pyqul::model;

TEST_CASE(attribute_tables_count_each_value) {
    const Project project = fixtures::looped();
    struct Case {
        const char *table;
        ElementType type;
        std::vector<TableEntry> expected;
    };
    const Case cases[] = {
        {"DIAMETER", ElementType::Pipe, {{"100", 2}, {"150", 4}, {"200", 2}}},
        {"di", ElementType::Link, {{"100", 3}, {"150", 4}, {"200", 2}}},
        {"TAG", ElementType::Link, {{"DUCTILE", 2}, {"PVC", 2}}},
        {"KIND", ElementType::Node, {{"JUNCTION", 7}, {"RESERVOIR", 1}, {"TANK", 1}}},
        {"ELEVATION", ElementType::Tank, {{"95", 1}}},
        {"ROUGHNESS", ElementType::Pump, {}},
        {"PATTERN", ElementType::Junction, {{"PD", 3}, {"PI", 1}}},
    };
    for (const auto &c : cases)
        if (table_entries(project, c.table, c.type) != c.expected)
            harness::record_failure(__FILE__, __LINE__, std::string("table ") + c.table + " differs");
    // guarded turns the error thrown for an unknown table name into an Outcome carrying
    // UnknownTable.
    const Outcome unknown = guarded([&] { table_entries(project, "COLOUR", ElementType::Pipe); });
    CHECK_EQ(unknown.status, Status::UnknownTable);
}

TEST_CASE(value_tables_hold_patterns_and_curves) {
    const Project project = fixtures::looped();
    // Table names match without regard to case. Each entry holds the id, the number of values, and
    // the values themselves.
    const auto patterns = value_table(project, "patterns");
    REQUIRE(patterns.size() == 2);
    CHECK(patterns[0] == (ValueTableEntry{"PD", 6, {0.6, 0.8, 1.2, 1.4, 1.0, 0.7}}));
    const auto curves = value_table(project, "CURVE");
    REQUIRE(curves.size() == 1);
    CHECK(curves[0] == (ValueTableEntry{"C1", 6, {0, 60, 40, 50, 70, 30}}));
    // RULES is not a value table.
    CHECK_EQ(guarded([&] { value_table(project, "RULES"); }).status, Status::UnknownTable);
}

TEST_CASE(code_totals_sum_demands_and_count_nodes) {
    fixtures::Engine engine;
    REQUIRE(engine.run("CODE SPARE unused so far") == 0);
    // With true, only codes that carry demands are listed: DOMESTIC sums 2.5 + 3.0 + 0.8 = 6.3
    // over three nodes.
    const std::vector<CodeSummary> used = code_summaries(engine.project.network, true);
    const std::vector<CodeSummary> expected{{"DEFAULT", 1.5, 1}, {"DOMESTIC", 2.5 + 3.0 + 0.8, 3}, {"INDUSTRY", 5.0, 2}};
    CHECK(used == expected);
    const std::vector<CodeSummary> all = code_summaries(engine.project.network, false);
    REQUIRE(all.size() == 4);
    // With false, unused codes are added too: SPARE comes last, with zero demand and zero nodes.
    CHECK(all.back() == (CodeSummary{"SPARE", 0.0, 0}));
    CHECK_EQ(node_code_demand(*engine.project.network.nodes().get("J2"), "INDUSTRY"), 1.0);
    // A code the node does not use gives 0.
    CHECK_EQ(node_code_demand(*engine.project.network.nodes().get("J2"), "NONE"), 0.0);
}
