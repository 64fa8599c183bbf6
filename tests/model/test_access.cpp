// test_access.cpp - reading and writing element attributes, with the checks that guard each edit.
#include "harness.hpp"

#include "fixtures.hpp"
#include "model/access.hpp"

#include <cmath>
#include <limits>
#include <string>

using namespace pyqul::model;

namespace {

// Throws instead of returning an empty reference, so a mistyped id in a case table fails the test
// with the id named rather than reaching the dereference below.
ElementRef ref_of(const Project &project, ElementType type, const char *id) {
    const auto ref = find_element(project.network, type, id);
    if (!ref)
        throw std::runtime_error(std::string("no element ") + id);
    return *ref;
}

// Attribute names passed here must be ones find_attribute knows, since its result is dereferenced
// directly; read_number decides how the element's value becomes a double.
double number_of(const Project &project, ElementType type, const char *id, const char *attr) {
    return read_number(project, ref_of(project, type, id), *find_attribute(attr));
}

// Text counterpart of number_of; numeric attributes read this way come back formatted, as the "DI"
// case below expects "200".
std::string text_of(const Project &project, ElementType type, const char *id, const char *attr) {
    return read_text(project, ref_of(project, type, id), *find_attribute(attr));
}

} // namespace

TEST_CASE(attributes_read_from_the_example) {
    const Project project = fixtures::looped();
    struct Case {
        ElementType type;
        const char *id;
        const char *attr;
        double value;
    };
    // The table mixes short and long attribute names and reaches elements both through their
    // family (Node, Link) and through their own type (Pipe, Junction, Tank), so each spelling and
    // each route is exercised. PRESSURE and FLOW read 0 because nothing has been run on the
    // fixture.
    const Case numbers[] = {
        {ElementType::Pipe, "P1", "DIAMETER", 200},  {ElementType::Link, "P5", "K", 0.5},
        {ElementType::Node, "J1", "BD", 1.5},        {ElementType::Junction, "J2", "BASE_DEMAND", 3.5},
        {ElementType::Tank, "T1", "LI", 3},          {ElementType::Node, "R1", "Z", 120},
        {ElementType::Node, "J3", "X", 200},         {ElementType::Node, "J1", "PRESSURE", 0},
        {ElementType::Link, "P1", "FLOW", 0},        {ElementType::Link, "P7", "CV", 1},
        {ElementType::Valve, "V1", "ST", 2},         {ElementType::Pump, "PU1", "SPEED", 1},
        {ElementType::Link, "PU1", "LINK_KIND", 7},  {ElementType::Node, "T1", "NK", 3},
    };
    for (const auto &c : numbers)
        CHECK_EQ(number_of(project, c.type, c.id, c.attr), c.value);
    struct Text {
        ElementType type;
        const char *id;
        const char *attr;
        const char *value;
    };
    // Text reads cover end nodes, kinds, curve and pattern references and tags; J1 has no zone, so
    // ZONE reads as an empty string.
    const Text texts[] = {
        {ElementType::Link, "P1", "N1", "J1"},      {ElementType::Link, "P1", "END_NODE", "J2"},
        {ElementType::Link, "V1", "VT", "PRV"},     {ElementType::Node, "T1", "KIND", "TANK"},
        {ElementType::Link, "PU1", "CURVE", "C1"},  {ElementType::Link, "P2", "TAG", "PVC"},
        {ElementType::Node, "J2", "PATTERN", "PD"}, {ElementType::Link, "P1", "DI", "200"},
        {ElementType::Node, "J1", "ZONE", ""},
    };
    for (const auto &c : texts)
        CHECK_EQ(text_of(project, c.type, c.id, c.attr), std::string(c.value));
}

TEST_CASE(attributes_of_other_kinds_are_refused) {
    const Project project = fixtures::looped();
    const ElementRef pump = ref_of(project, ElementType::Link, "PU1");
    // -1 is a sentinel: after a refused read the output must still hold it, proving that a refusal
    // writes nothing.
    double value = -1.0;
    // Link 9 is PU1 in the fixture's link numbering, and a pump has no diameter.
    CHECK_EQ(get_number(project, ElementType::Link, 9, static_cast<int>(AttrId::Diameter), value),
             Status::AttributeNotApplicable);
    CHECK_EQ(value, -1.0);
    CHECK(!attribute_applies(project.network, pump, *find_attribute("LENGTH")));
    CHECK_EQ(get_number(project, ElementType::Link, 1, static_cast<int>(AttrId::FromNode), value),
             Status::AttributeNotApplicable);
    // The fixture has 10 links, so link number 11 is out of range.
    CHECK_EQ(get_number(project, ElementType::Link, 11, 1, value), Status::BadElementNumber);
    // Attribute code 0 matches no attribute.
    CHECK_EQ(get_number(project, ElementType::Link, 1, 0, value), Status::UnknownAttribute);
    // The same numeric call succeeds once type and attribute fit: pipe 1 is P1, whose length is
    // 500.
    CHECK_EQ(get_number(project, ElementType::Pipe, 1, static_cast<int>(AttrId::Length), value), Status::Ok);
    CHECK_EQ(value, 500.0);
}

TEST_CASE(refused_edits_leave_the_element_unchanged) {
    struct Case {
        ElementType type;
        const char *id;
        const char *attr;
        const char *value;
        Status status;
    };
    // BadValue marks a value that parses but breaks a rule (a diameter of -5 or 0, an unknown
    // valve type), BadNumber one that does not parse as a finite number ("nan", the empty string).
    // J2 carries two demand entries in the fixture, so a single base demand cannot be assigned to
    // it.
    const Case cases[] = {
        {ElementType::Pipe, "P1", "DIAMETER", "-5", Status::BadValue},
        {ElementType::Pipe, "P1", "DIAMETER", "0", Status::BadValue},
        {ElementType::Pipe, "P1", "DIAMETER", "nan", Status::BadNumber},
        {ElementType::Pipe, "P1", "DIAMETER", "", Status::BadNumber},
        {ElementType::Pipe, "P1", "FLOW", "3", Status::ReadOnlyAttribute},
        {ElementType::Pipe, "P1", "IDENTIFIER", "P100", Status::ReadOnlyAttribute},
        {ElementType::Junction, "J2", "BASE_DEMAND", "3", Status::AmbiguousDemand},
        {ElementType::Junction, "J4", "PATTERN", "PD", Status::AmbiguousDemand},
        {ElementType::Pump, "PU1", "CURVE", "", Status::BadValue},
        {ElementType::Pump, "PU1", "CURVE", "NOPE", Status::UnknownCurve},
        {ElementType::Pipe, "P1", "STATUS", "2", Status::BadValue},
        {ElementType::Pipe, "P1", "LENGTH", "0", Status::BadValue},
        {ElementType::Pipe, "P1", "CV", "0.5", Status::BadValue},
        {ElementType::Junction, "J1", "PATTERN", "NOPE", Status::UnknownPattern},
        {ElementType::Valve, "V1", "VALVE_TYPE", "XYZ", Status::BadValue},
        {ElementType::Valve, "V1", "VALVE_TYPE", "GPV", Status::BadValue},
        {ElementType::Tank, "T1", "TD", "-1", Status::BadValue},
        {ElementType::Junction, "J1", "TAG", "two words", Status::BadIdentifier},
        {ElementType::Junction, "J1", "LENGTH", "1", Status::AttributeNotApplicable},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh fixture so one case's outcome cannot leak into the next
        // comparison.
        Project project = fixtures::looped();
        const Project before = project;
        const ElementRef ref = ref_of(project, c.type, c.id);
        const AttributeInfo &attr = *find_attribute(c.attr);
        // guarded turns a thrown error into an Outcome; check_value and write_value must refuse
        // with the same status, so a value the check accepts is one the write accepts too.
        const Outcome checked = guarded([&] { check_value(project, ref, attr, c.value); });
        const Outcome written = guarded([&] { write_value(project, ref, attr, c.value); });
        CHECK_EQ(checked.status, c.status);
        CHECK_EQ(written.status, c.status);
        // The whole project, not just the edited field, is compared with the snapshot, so a
        // partial write anywhere is caught.
        if (!(project == before))
            harness::record_failure(__FILE__, __LINE__, std::string(c.attr) + " of " + c.id + " changed the model");
    }
}

TEST_CASE(accepted_edits_change_exactly_their_field) {
    // One project serves every case, so edits accumulate: the pump's CURVE is cleared after POWER
    // has been set to 11, whereas the refused-edit test shows that clearing it on the untouched
    // fixture is refused.
    Project project = fixtures::looped();
    struct Case {
        ElementType type;
        const char *id;
        const char *attr;
        const char *value;
    };
    const Case cases[] = {
        {ElementType::Pipe, "P1", "DIAMETER", "250"},  {ElementType::Valve, "V1", "STATUS", "0"},
        {ElementType::Junction, "J1", "BD", "2.25"},   {ElementType::Junction, "J1", "PATTERN", "PI"},
        {ElementType::Node, "J4", "Y", "-7.5"},        {ElementType::Pump, "PU1", "POWER", "11"},
        {ElementType::Pump, "PU1", "CURVE", ""},       {ElementType::Link, "P2", "TAG", ""},
        {ElementType::Reservoir, "R1", "PATTERN", "PD"}, {ElementType::Tank, "T1", "CURVE", "C1"},
    };
    for (const auto &c : cases) {
        // The snapshot is taken per round, so each case is compared only against the state just
        // before its own edit.
        const Project before = project;
        const ElementRef ref = ref_of(project, c.type, c.id);
        write_value(project, ref, *find_attribute(c.attr), c.value);
        // Reading back as text must reproduce the written string exactly, so values such as "2.25"
        // and "-7.5" must survive the round trip and an empty string must clear the field.
        CHECK_EQ(text_of(project, c.type, c.id, c.attr), std::string(c.value));
        // Nothing but this one element changed.
        for (std::size_t i = 0; i < project.network.nodes().size(); ++i)
            if (!(ref.family == ElementType::Node && ref.pos == i))
                CHECK(project.network.nodes()[i] == before.network.nodes()[i]);
        // ref.family is Node or Link even when the case named a narrower type, and ref.pos is the
        // index in that family's list, so exactly one entry is skipped across the two loops.
        for (std::size_t i = 0; i < project.network.links().size(); ++i)
            if (!(ref.family == ElementType::Link && ref.pos == i))
                CHECK(project.network.links()[i] == before.network.links()[i]);
    }
    // Setting Y alone left J4's X at 100.
    CHECK(project.network.nodes().get("J4")->position == (Point{100, -7.5}));
    // The numeric setter applies the same checks as the text path: NaN is refused, while a plain
    // 42 is stored on pipe 2, which is P2.
    CHECK_EQ(set_number(project, ElementType::Pipe, 2, static_cast<int>(AttrId::Length),
                        std::numeric_limits<double>::quiet_NaN()),
             Status::BadNumber);
    CHECK_EQ(set_number(project, ElementType::Pipe, 2, static_cast<int>(AttrId::Length), 42.0), Status::Ok);
    CHECK_EQ(project.network.links().get("P2")->length, 42.0);
}
