// test_inp_reader.cpp - reading network files: the example network, malformed files and hostile input.
#include "harness.hpp"

#include "fixtures.hpp"
#include "model/access.hpp"
#include "model/inp_reader.hpp"

#include <cstdint>
#include <string>

using namespace pyqul::model;

namespace {

// Outcome of parsing a text.
Outcome parse_text(const std::string &text) {
    // The parsed project is discarded; only the status and message that guarded reports are used.
    Project project;
    return guarded([&] { project = parse_inp(text, "case.inp"); });
}

} // namespace

TEST_CASE(example_elements_are_counted_and_numbered_per_type) {
    const Project project = fixtures::looped();
    const Network &net = project.network;
    struct Count {
        ElementType type;
        std::size_t count;
    };
    // Links split into 8 pipes, 1 pump and 1 valve (10 in all); nodes into 7 junctions, 1
    // reservoir and 1 tank (9).
    const Count counts[] = {{ElementType::Link, 10}, {ElementType::Node, 9},  {ElementType::Tank, 1},
                            {ElementType::Reservoir, 1}, {ElementType::Junction, 7}, {ElementType::Pipe, 8},
                            {ElementType::Pump, 1},  {ElementType::Valve, 1}};
    for (const auto &c : counts)
        CHECK_EQ(net.count(c.type), c.count);
    struct Number {
        ElementType type;
        const char *id;
        int number;
    };
    // Numbers start at 1 within the requested type and come out 0 when the id is absent or is not
    // of that type (T1 as a junction, PU1 as a pipe). Ids match case-sensitively, so "j1" gives 0.
    // In the node numbering the junctions come first, then R1 at 8 and T1 at 9.
    const Number numbers[] = {{ElementType::Node, "J1", 1},  {ElementType::Node, "R1", 8},
                              {ElementType::Node, "T1", 9},  {ElementType::Tank, "T1", 1},
                              {ElementType::Junction, "T1", 0}, {ElementType::Link, "PU1", 9},
                              {ElementType::Pump, "PU1", 1}, {ElementType::Pipe, "PU1", 0},
                              {ElementType::Valve, "V1", 1}, {ElementType::Link, "j1", 0}};
    for (const auto &n : numbers)
        CHECK_EQ(net.number(n.type, n.id), n.number);
    // element_at accepts numbers 1 to 8 for the 8 pipes; 0 and 9 give no element.
    CHECK_EQ(element_id(net, *element_at(net, ElementType::Pipe, 8)), std::string("P8"));
    CHECK(!element_at(net, ElementType::Pipe, 9).has_value());
    CHECK(!element_at(net, ElementType::Pipe, 0).has_value());
}

TEST_CASE(example_element_data_is_read) {
    const Project project = fixtures::looped();
    const Network &net = project.network;
    const Node &j2 = *net.nodes().get("J2");
    // REQUIRE stops the test here so the indexing below cannot run past the vector.
    REQUIRE(j2.demands.size() == 2);
    CHECK(j2.demands[0] == (Demand{"DOMESTIC", 2.5, "PD"}));
    CHECK(j2.demands[1] == (Demand{"INDUSTRY", 1.0, ""}));
    // J1's single demand carries the code DEFAULT, which is also the first of the fixture's three
    // codes.
    CHECK(net.nodes().get("J1")->demands == (std::vector<Demand>{{"DEFAULT", 1.5, ""}}));
    CHECK_EQ(net.codes.size(), std::size_t{3});
    CHECK_EQ(net.codes[0].id, std::string("DEFAULT"));
    CHECK(net.nodes().get("J3")->position == (Point{200, 0}));
    CHECK_EQ(net.links().get("P5")->vertices.size(), std::size_t{2});
    CHECK_EQ(net.links().get("P5")->minor_loss, 0.5);
    CHECK(net.links().get("P7")->check_valve);
    CHECK_EQ(net.links().get("PU1")->curve, std::string("C1"));
    CHECK(net.links().get("V1")->status == LinkStatus::Active);
    CHECK_EQ(net.links().get("V1")->setting, 30.0);
    CHECK_EQ(net.links().get("P1")->tag, std::string("DUCTILE"));
    const Node &tank = *net.nodes().get("T1");
    // Tank values come from one tank line: initial level 3, minimum 1, maximum 6, diameter 12.
    CHECK(tank.initial_level == 3 && tank.min_level == 1 && tank.max_level == 6 && tank.diameter == 12);
    CHECK_EQ(net.nodes().get("J7")->emitter, 0.5);
    CHECK_EQ(net.nodes().get("R1")->initial_quality, 1.0);
    CHECK(net.patterns.get("PD")->factors == (std::vector<double>{0.6, 0.8, 1.2, 1.4, 1.0, 0.7}));
    CHECK_EQ(net.curves.get("C1")->points.size(), std::size_t{3});
}

TEST_CASE(example_controls_rules_and_settings_are_read) {
    const Project project = fixtures::looped();
    const Network &net = project.network;
    // REQUIRE guards the indexing up to controls[3].
    REQUIRE(net.controls.size() == 4);
    CHECK(net.controls[0].trigger == ControlTrigger::NodeAbove && net.controls[0].level == 5.5);
    CHECK(net.controls[0].action == ControlAction::Closed && net.controls[0].node == "T1");
    // Worked times: 36000 seconds is 10 hours of elapsed time for the Time control, and 21600
    // seconds is 6:00 on the clock for the ClockTime control.
    CHECK(net.controls[2].trigger == ControlTrigger::Time && net.controls[2].seconds == 36000);
    CHECK(net.controls[3].trigger == ControlTrigger::ClockTime && net.controls[3].seconds == 21600);
    const Rule *rule = net.rules.get("NIGHT");
    REQUIRE(rule != nullptr);
    CHECK_EQ(rule->premises.size(), std::size_t{2});
    // A premise's value is kept as the text written ("11 PM"), not converted to seconds.
    CHECK_EQ(rule->premises[0].value, std::string("11 PM"));
    CHECK(rule->premises[1].conjunction == Conjunction::And && rule->premises[1].id == "T1");
    CHECK_EQ(rule->else_actions.front().value, std::string("30"));
    CHECK_EQ(rule->priority.value_or(0), 2.0);
    const Settings &settings = project.settings;
    // 86400 seconds is a 24-hour duration, 14400 a 4-hour pattern step and 21600 a 6:00 start.
    CHECK_EQ(settings.times.duration, std::int64_t{86400});
    CHECK_EQ(settings.times.pattern_step, std::int64_t{14400});
    CHECK_EQ(settings.times.start_clocktime, std::int64_t{21600});
    CHECK(settings.flow_units() == FlowUnits::LPS);
    // The option is looked up here in lower case, and its value keeps the inner space.
    CHECK_EQ(settings.option("quality").value_or(""), std::string("Chlorine mg/L"));
    CHECK_EQ(settings.reactions.global_bulk, -0.5);
    // REPORT is the one section recorded in kept_sections.
    REQUIRE(settings.kept_sections.size() == 1);
    CHECK_EQ(settings.kept_sections[0].name, std::string("REPORT"));
    CHECK_EQ(settings.title.size(), std::size_t{1});
}

TEST_CASE(malformed_files_report_status_and_line) {
    struct Case {
        const char *text;
        Status status;
        const char *where;
    };
    // Each message must name the file and the line as "case.inp:N:". An error inside a rule is
    // reported at its RULE line (4), not at the THEN line that names the missing link, and a tank
    // line needs a diameter as well, so five values are too few.
    const Case cases[] = {
        {"[JUNCTIONS]\nJ1 10\n[NOPE]\n", Status::UnknownSection, "case.inp:3:"},
        {"J1 10\n", Status::Syntax, "case.inp:1:"},
        {"[JUNCTIONS]\nJ1 ten\n", Status::BadNumber, "case.inp:2:"},
        {"[JUNCTIONS]\nJ1 nan\n", Status::BadNumber, "case.inp:2:"},
        {"[RESERVOIRS]\nR1\n", Status::MissingField, "case.inp:2:"},
        {"[JUNCTIONS]\nJ1 1 2 PAT x\n", Status::ExtraField, "case.inp:2:"},
        {"[JUNCTIONS]\nJ1 1\n[TANKS]\nJ1 1 1 0 2 5\n", Status::DuplicateId, "case.inp:4:"},
        {"[JUNCTIONS]\nJ1 1 2 NOPAT\n", Status::UnknownPattern, "case.inp:2:"},
        {"[JUNCTIONS]\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 1\n", Status::IdTooLong, "case.inp:2:"},
        {"[JUNCTIONS]\n\"J 1 1\n", Status::Syntax, "case.inp:2:"},
        {"[TANKS]\nT 10 7 1 6\n", Status::MissingField, "case.inp:2:"},
        {"[JUNCTIONS]\nA 1\nB 1\n[PUMPS]\nPU A B SPEED\n", Status::MissingField, "case.inp:5:"},
        {"[JUNCTIONS]\nA 1\n[PIPES]\nP A A 1 1 1\n", Status::SameEndNodes, "case.inp:4:"},
        {"[JUNCTIONS]\nA 1\n[RULES]\nRULE R\nIF NODE A PRESSURE > 1\nTHEN LINK Z STATUS IS OPEN\n",
         Status::UnknownLink, "case.inp:4:"},
        {"[JUNCTIONS]\nA 1\nB 1\n[PIPES]\nP A B 1 1 1\n[CONTROLS]\nLINK P CLOSED IF NODE C ABOVE 1\n",
         Status::UnknownNode, "case.inp:7:"},
        {"[TANKS]\nT 10 2 1 6 12\n[DEMANDS]\nQ 5\n", Status::UnknownNode, "case.inp:4:"},
        {"[TIMES]\nDURATION forever\n", Status::BadTime, "case.inp:2:"},
        {"[OPTIONS]\nUNITS FURLONGS\n", Status::BadValue, "case.inp:2:"},
        {"[OPTIONS]\nCOLOUR BLUE\n", Status::UnknownKeyword, "case.inp:2:"},
        {"[JUNCTIONS\n", Status::Syntax, "case.inp:1:"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = parse_text(c.text);
        CHECK_EQ(outcome.status, c.status);
        if (outcome.message.find(c.where) == std::string::npos)
            harness::record_failure(__FILE__, __LINE__, "'" + outcome.message + "' does not name " + c.where);
    }
}

TEST_CASE(malformed_files_leave_the_loaded_model_intact) {
    Project project = fixtures::looped();
    const Project before = project;
    struct Case {
        const char *file;
        Status status;
        const char *message;
    };
    // Messages begin with the status text, then "file:line:", then the field and section at fault;
    // only the prefix given here is compared, so any detail after it may vary.
    const Case cases[] = {
        {"bad_number.inp", Status::BadNumber, "invalid number: bad_number.inp:13: diameter 'abc' in [PIPES]"},
        {"undefined_node.inp", Status::UnknownNode, "unknown node: undefined_node.inp:12: 'GHOST' in [PIPES]"},
        {"missing.inp", Status::FileNotFound, "file not found"},
    };
    for (const auto &c : cases) {
        // Every failing read must leave the passed-in project equal to the snapshot.
        const Outcome outcome = read_inp_file(fixtures::data_dir / c.file, project);
        CHECK_EQ(outcome.status, c.status);
        CHECK_EQ(outcome.message.substr(0, std::string(c.message).size()), std::string(c.message));
        CHECK(project == before);
    }
}

TEST_CASE(sections_may_come_in_any_order_with_crlf_and_bom) {
    // Only a link's end nodes must come before it, as in EPANET.
    const std::string text = "\xEF\xBB\xBF[STATUS]\r\nV OPEN\r\n[JUNCTIONS]\r\nA 1\r\nB 1\r\n[PIPES]\r\n"
                             "P1 A B 10 100 100\r\n[RESERVOIRS]\r\nC 5\r\n[VALVES]\r\nV B C 100 GPV HL\r\n"
                             "[CURVES]\r\nHL 0 0 10 1\r\n[END]\r\nthis is ignored\r\n";
    // The [STATUS] line for V comes before V is defined and V's curve HL is defined after V, so
    // these references resolve after reading. CRLF endings are stripped, so ids carry no carriage
    // return, and nothing after [END] is read.
    const Project project = parse_inp(text, "order.inp");
    CHECK_EQ(project.network.count(ElementType::Link), std::size_t{2});
    CHECK_EQ(project.network.links().get("V")->curve, std::string("HL"));
    CHECK(project.network.links().get("V")->status == LinkStatus::Open);
    CHECK_EQ(project.network.nodes().get("A")->id, std::string("A"));
}

TEST_CASE(hostile_input_never_crashes) {
    // Empty text and comment-only text parse to an empty model without error.
    CHECK(parse_text("").ok());
    CHECK(parse_text("\n\n;only comments\n").ok());
    // An id of 1048576 characters is refused by the length check.
    CHECK_EQ(parse_text("[JUNCTIONS]\n" + std::string(1 << 20, 'x') + " 1\n").status, Status::IdTooLong);
    // sizeof binary - 1 drops only the literal's terminating NUL and keeps the NUL inside the
    // title; arbitrary bytes are accepted in a title and as a junction id.
    const char binary[] = "[TITLE]\n\0\xff\xfe\n[JUNCTIONS]\n\xc3\xa9 1\n";
    CHECK_EQ(parse_text(std::string(binary, sizeof binary - 1)).status, Status::Ok);
    // Mutations of the example text reach deep into the parser; whatever they break
    // must come back as a known status.
    const std::string base = read_file_bytes(fixtures::examples_dir / "looped.inp");
    // A fixed seed makes the 300 mutated texts the same on every run.
    std::uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // The alphabet holds characters the format gives meaning to; its written \0 survives because
    // sizeof - 1 removes only the implicit terminator, so NUL bytes can be inserted.
    const char alphabet[] = " \n;[]\"-9.eE:xAPJ\t\0";
    int failures_seen = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text = base;
        for (int edit = 0; edit < 4; ++edit) {
            // Each of the 4 edits either overwrites one character with one from the alphabet or
            // erases up to 39 characters from that point.
            const std::size_t at = next() % text.size();
            if (next() % 2 == 0)
                text[at] = alphabet[next() % (sizeof alphabet - 1)];
            else
                text.erase(at, next() % 40);
        }
        const Outcome outcome = parse_text(text);
        // Any failure must map to a status that status_message knows and must not be the
        // internal-error status.
        CHECK(std::string(status_message(outcome.status)) != "unknown status");
        CHECK(outcome.status != Status::Internal);
        failures_seen += outcome.ok() ? 0 : 1;
    }
    // At least one mutation must be refused, proving the mutations reach the error paths.
    CHECK(failures_seen > 0);
}

TEST_CASE(read_failures_report_their_status_and_keep_the_model) {
    const auto dir = fixtures::scratch_dir("read_failures");
    struct Case {
        std::filesystem::path path;
        Status status;
    };
    const Case cases[] = {
        {dir / "missing.inp", Status::FileNotFound},
        {dir, Status::FileUnreadable},                      // a folder exists but is no network file
        {"/proc/self/mem", Status::FileUnreadable},          // every read of it fails
    };
    for (const auto &c : cases) {
        // The /proc/self/mem case is skipped where that file does not exist.
        if (c.path == "/proc/self/mem" && !std::filesystem::exists(c.path))
            continue;
        Project project = fixtures::looped();
        const Outcome outcome = read_inp_file(c.path, project);
        CHECK_EQ(outcome.status, c.status);
        // The message names the file that failed.
        CHECK(outcome.message.find(c.path.filename().string()) != std::string::npos);
        // The project must still equal a freshly loaded fixture after the failed read.
        CHECK(project == fixtures::looped());
    }
    std::filesystem::remove_all(dir);
}
