// test_vocabulary.cpp - element type codes, the attribute table, units, keyword codes and status messages.
#include "harness.hpp"

#include "model/attributes.hpp"
#include "model/keywords.hpp"
#include "model/settings.hpp"
#include "model/status.hpp"
#include "model/text.hpp"

#include <set>
#include <string>

using namespace pyqul::model;

TEST_CASE(element_type_codes_are_stable) {
    struct Case {
        int code;
        const char *keyword;
    };
    // Codes 1 to 8 each map to a keyword, and looking up that keyword in upper case gives back the
    // same type.
    const Case cases[] = {{1, "LINK"},     {2, "NODE"}, {3, "TANK"}, {4, "RESERVOIR"},
                          {5, "JUNCTION"}, {6, "PIPE"}, {7, "PUMP"}, {8, "VALVE"}};
    for (const auto &c : cases) {
        const auto type = element_type_from_code(c.code);
        REQUIRE(type.has_value());
        CHECK_EQ(std::string(element_type_keyword(*type)), std::string(c.keyword));
        CHECK(element_type_from_keyword(upper(c.keyword)) == type);
    }
    // Zero, negative and out-of-range codes give no type.
    for (int code : {0, -1, 9, 100})
        CHECK(!element_type_from_code(code).has_value());
    // Tank counts as a node type and Valve does not. The general Link type holds pumps, but Pipe
    // does not.
    CHECK(is_node_type(ElementType::Tank) && !is_node_type(ElementType::Valve));
    CHECK(type_holds(ElementType::Link, LinkKind::Pump) && !type_holds(ElementType::Pipe, LinkKind::Pump));
}

TEST_CASE(attribute_names_find_their_own_row) {
    std::set<std::string> keywords;
    std::set<std::string> names;
    int index = 0;
    // Rows are numbered from 1 in table order and each id equals its position. Lookups by index,
    // keyword and name must all return the address of the row itself. Keywords and names must be
    // unique ignoring case, and every row must apply to some kind.
    for (const auto &attr : attribute_table()) {
        ++index;
        CHECK_EQ(static_cast<int>(attr.id), index);
        CHECK_EQ(attribute_by_index(index), &attr);
        CHECK_EQ(find_attribute(attr.keyword), &attr);
        CHECK_EQ(find_attribute(attr.name), &attr);
        CHECK(keywords.insert(upper(attr.keyword)).second);
        CHECK(names.insert(upper(attr.name)).second);
        CHECK(attr.applies != 0);
    }
    // The lookup ignores surrounding blanks and letter case.
    CHECK_EQ(find_attribute(" diameter "), attribute_by_index(static_cast<int>(AttrId::Diameter)));
    CHECK(find_attribute("NOPE") == nullptr);
    // There is no row 0, and one past the last row is null.
    CHECK(attribute_by_index(0) == nullptr);
    CHECK(attribute_by_index(index + 1) == nullptr);
}

TEST_CASE(attributes_apply_to_the_right_kinds) {
    const AttributeInfo &diameter = *find_attribute("DI");
    // Diameter applies to pipes and valves but not pumps. At type level it applies to the general
    // Link type but not to Pump.
    CHECK(applies_to(diameter, LinkKind::Pipe) && applies_to(diameter, LinkKind::Valve));
    CHECK(!applies_to(diameter, LinkKind::Pump));
    CHECK(applies_to_type(diameter, ElementType::Link) && !applies_to_type(diameter, ElementType::Pump));
    const AttributeInfo &level = *find_attribute("INITIAL_LEVEL");
    CHECK(applies_to(level, NodeKind::Tank) && !applies_to(level, NodeKind::Junction));
    CHECK(find_attribute("PRESSURE")->access == Access::Result);
    CHECK(find_attribute("ID")->value == ValueKind::Text);
}

TEST_CASE(units_follow_the_flow_units) {
    struct Case {
        const char *attribute;
        FlowUnits units;
        const char *name;
        double to_si;
    };
    // Names and SI factors depend on the flow units: GPM and CFS give ft, in and psi, while metric
    // units give m and mm. Pressure in metres converts at 9806.65 per metre. Roughness has no name
    // and a factor of 1.
    const Case cases[] = {
        {"FLOW", FlowUnits::LPS, "l/s", 0.001},         {"DEMAND", FlowUnits::CMH, "m3/h", 1.0 / 3600.0},
        {"LENGTH", FlowUnits::GPM, "ft", 0.3048},       {"LENGTH", FlowUnits::LPS, "m", 1.0},
        {"DIAMETER", FlowUnits::LPS, "mm", 0.001},     {"DIAMETER", FlowUnits::CFS, "in", 0.0254},
        {"PRESSURE", FlowUnits::MLD, "m", 9806.65},    {"PRESSURE", FlowUnits::GPM, "psi", 6894.757293},
        {"ROUGHNESS", FlowUnits::LPS, "", 1.0},
    };
    for (const auto &c : cases) {
        const Unit unit = unit_of(find_attribute(c.attribute)->quantity, c.units);
        CHECK_EQ(std::string(unit.name), std::string(c.name));
        // The comparison is exact, so the stored factors must equal these literals.
        CHECK_EQ(unit.to_si, c.to_si);
    }
}

TEST_CASE(keyword_codes_translate_both_ways) {
    // The loop stops at the first empty keyword, and every keyword before it must map back to its
    // own code.
    for (int code = 1; !command_keyword(code).empty(); ++code)
        CHECK_EQ(static_cast<int>(find_command(command_keyword(code)).value()), code);
    CHECK(command_keyword(0).empty() && command_keyword(22).empty());
    CHECK_EQ(std::string(command_keyword(static_cast<int>(Command::Set))), std::string("SET"));
    struct Case {
        Command command;
        int module;
        const char *keyword;
    };
    // Module keywords depend on the command. Add uses module 6 for PIPE but has nothing at 1.
    // Remove has CONTROL at 20, MEASURE at 27 and nothing at 28. A keyword may contain a blank, as
    // in HYDRAULIC TIMESTEP.
    const Case cases[] = {
        {Command::Add, 6, "PIPE"},          {Command::Add, 1, ""},        {Command::Set, 1, "LINK"},
        {Command::Remove, 20, "CONTROL"},   {Command::Remove, 27, "MEASURE"}, {Command::Remove, 28, ""},
        {Command::Time, 2, "HYDRAULIC TIMESTEP"}, {Command::Option, 1, "UNITS"}, {Command::Load, 1, ""},
    };
    for (const auto &c : cases)
        CHECK_EQ(std::string(module_keyword(static_cast<int>(c.command), c.module)), std::string(c.keyword));
    // Module lookup is case-insensitive.
    CHECK_EQ(find_remove_module("zone").value_or(0), static_cast<int>(RemoveModule::Zone));
}

TEST_CASE(every_status_has_its_own_message) {
    std::set<std::string> messages;
    int known = 0;
    // Every code from 0 to 999 whose message is not the generic text must have a message no other
    // code shares.
    for (int code = 0; code < 1000; ++code) {
        const std::string message = status_message(code);
        if (message == "unknown status")
            continue;
        ++known;
        CHECK(messages.insert(message).second);
    }
    CHECK(known > 40);
    // status_message accepts both a Status value and a plain int.
    CHECK_EQ(std::string(status_message(Status::BadNumber)), std::string("invalid number"));
    CHECK_EQ(std::string(status_message(0)), std::string("success"));
}
