// test_commands.cpp - the command language: edits, selections, demands, refusals and hostile input.
#include "harness.hpp"

#include "fixtures.hpp"
#include "model/access.hpp"
#include "model/inp_writer.hpp"

#include <cstdint>

#include <string>
#include <vector>

using namespace pyqul::model;

namespace {

// A missing selection yields a one-entry "<missing>" list so it never compares equal to an
// expected list, not even an empty one.
std::vector<std::string> members(const Project &project, const char *selection) {
    const Selection *found = project.network.selections.get(selection);
    return found ? found->members : std::vector<std::string>{"<missing>"};
}

} // namespace

TEST_CASE(refused_commands_change_nothing_and_say_why) {
    struct Case {
        const char *command;
        Status status;
    };
    // Each refusal covers the whole command: in "P1 100 P99 100" the valid first pair must not be
    // written either. PU1 exists as a link but not as a pipe, so a PIPE command reports it as an
    // unknown link, and 2023-02-29 is refused because that year has no leap day.
    const Case cases[] = {
        {"FOO 1 2", Status::UnknownCommand},
        {"SET PIPE DIAMETER P1 100 P99 100", Status::UnknownLink},
        {"SET PIPE DIAMETER P1 100 P2 -1", Status::BadValue},
        {"SET PIPE DIAMETER P1", Status::MissingField},
        {"SET PIPE DIAMETER P1 100 P2", Status::MissingField},
        {"SET PIPE WIDTH P1 100", Status::UnknownAttribute},
        {"SET PIPES DIAMETER P1 100", Status::UnknownElementType},
        {"SET PIPE DIAMETER PU1 100", Status::UnknownLink},
        {"ADD PIPE P1 J1 J2 1 1 1", Status::DuplicateId},
        {"ADD PIPE P20 J1 J99 1 1 1", Status::UnknownNode},
        {"ADD LINK L1 J1 J2", Status::UnknownElementType},
        {"REMOVE NODE J1", Status::ElementInUse},
        {"REMOVE LINK P6 PU1", Status::ElementInUse},
        {"REMOVE LINK P1 P99", Status::UnknownLink},
        {"REMOVE PATTERN PD", Status::ElementInUse},
        {"REMOVE CURVE C1", Status::ElementInUse},
        {"REMOVE CODE DOMESTIC", Status::ElementInUse},
        {"REMOVE CONTROL 9", Status::UnknownControl},
        {"REMOVE MEASURE NODE PRESSURE J1", Status::UnknownSeries},
        {"REMOVE GADGET X", Status::UnknownKeyword},
        {"SELECT PIPE S WHERE DIAMETER < abc", Status::BadNumber},
        {"SELECT PIPE S WHERE TAG < PVC", Status::BadValue},
        {"SELECT PIPE S WHERE DIAMETER < 1 OR LENGTH > 2", Status::Syntax},
        {"SELECT PIPE S P1 P99", Status::UnknownLink},
        {"DEMAND T1 DOMESTIC 1", Status::BadValue},
        {"DEMAND J1 THIS_CODE_IS_TOO_LONG 1", Status::CodeTooLong},
        {"DEMAND J1 DOMESTIC 1 NOPAT", Status::UnknownPattern},
        {"ZONE Z1 J1 J99", Status::UnknownNode},
        {"ZONE Z1 FROM NOSEL", Status::UnknownSelection},
        {"TIME DURATION -1", Status::BadTime},
        {"TIME LUNCH 12", Status::UnknownKeyword},
        {"OPTION UNITS FURLONGS", Status::BadValue},
        {"OPTION PATTERN NOPAT", Status::UnknownPattern},
        {"REFDATE 2023-02-29", Status::BadDate},
        {"VAR LAST_ERROR x", Status::ReservedVariable},
        {"VAR bad-name x", Status::BadIdentifier},
        {"MEASURE NODE PRESSURE J1 1:00 3 0:30 2", Status::BadTime},
        {"MEASURE LINK DIAMETER PU1 0 1", Status::AttributeNotApplicable},
        {"MEASURE NODE PRESSURE J1 0", Status::MissingField},
        {"LOAD missing.inp", Status::FileNotFound},
        {"RUN missing.cmd", Status::FileNotFound},
        {"RULE R2 IF TANK T9 LEVEL > 1 THEN PIPE P1 STATUS IS OPEN", Status::UnknownNode},
        {"RULE NIGHT IF TANK T1 LEVEL > 1 THEN PIPE P1 STATUS IS OPEN", Status::DuplicateId},
        {"RULE R2 IF TANK T1 LEVEL > 1 THEN", Status::MissingField},
        {"CONTROL LINK PU1 OPEN AT NOON 12", Status::Syntax},
        {"PATTERN P", Status::MissingField},
        {"CURVE C 1 2 3", Status::MissingField},
        {"TITLE [not a title", Status::BadValue},
        {"SAVE x.inp EPANET2", Status::UnknownKeyword},
    };
    for (const auto &c : cases) {
        // A fresh engine per case keeps one refusal from affecting the next.
        fixtures::Engine engine;
        const Project before = engine.project;
        const int status = engine.run(c.command);
        // The failure message carries the actual status and LAST_ERROR so a mismatch can be
        // diagnosed from the log alone.
        if (status != static_cast<int>(c.status))
            harness::record_failure(__FILE__, __LINE__,
                                    std::string(c.command) + " gave " + std::to_string(status) + ": " +
                                        engine.var("LAST_ERROR"));
        CHECK(engine.project == before);
        // LAST_STATUS holds the numeric status as decimal text, and LAST_ERROR must begin with the
        // status's standard message; rfind at position 0 is a prefix test.
        CHECK_EQ(engine.var("LAST_STATUS"), std::to_string(static_cast<int>(c.status)));
        CHECK(engine.var("LAST_ERROR").rfind(status_message(c.status), 0) == 0);
    }
}

TEST_CASE(set_writes_every_pair) {
    fixtures::Engine engine;
    // Keywords and attribute names match regardless of case ("set pipe di"), everything after ';'
    // is a comment, and a status of 0 means success.
    REQUIRE(engine.run("set pipe di P1 300 P2 250.5 ; comment") == 0);
    CHECK_EQ(engine.project.network.links().get("P1")->diameter, 300.0);
    CHECK_EQ(engine.project.network.links().get("P2")->diameter, 250.5);
    // A hyphenated value is taken as one identifier; a successful command leaves LAST_ERROR empty.
    REQUIRE(engine.run("SET LINK TAG P6 CAST-IRON P7 CAST-IRON") == 0);
    CHECK_EQ(engine.project.network.links().get("P7")->tag, std::string("CAST-IRON"));
    CHECK_EQ(engine.var("LAST_ERROR"), std::string());
}

TEST_CASE(add_and_remove_keep_numbering_and_references_consistent) {
    fixtures::Engine engine;
    const Network &net = engine.project.network;
    // Worked numbering: the fixture has 9 nodes, 7 junctions, 8 pipes and 10 links, so the new
    // junction becomes node 10 and junction 8, and the new pipe becomes pipe 9 and link 11.
    REQUIRE(engine.run("ADD JUNCTION J9 65 2.5 PD") == 0);
    REQUIRE(engine.run("ADD PIPE P10 J7 J9 250 100 110") == 0);
    CHECK_EQ(net.number(ElementType::Node, "J9"), 10);
    CHECK_EQ(net.number(ElementType::Junction, "J9"), 8);
    CHECK_EQ(net.number(ElementType::Pipe, "P10"), 9);
    CHECK_EQ(net.number(ElementType::Link, "P10"), 11);
    // The selection, the zone and the measured series all reference J4, so the later removal of J4
    // has references to clean up.
    REQUIRE(engine.run("SELECT NODE WEST J4 J1") == 0);
    REQUIRE(engine.run("ZONE W J4") == 0);
    REQUIRE(engine.run("MEASURE NODE PRESSURE J4 0 30") == 0);
    // Removing P3 and P4 drops the pipe count from 9 to 7 and shifts later pipes down by two: P8
    // goes from 8 to 6 and P10 from 9 to 7, while the pump's own numbering is untouched.
    REQUIRE(engine.run("REMOVE PIPE P3 P4") == 0);
    CHECK_EQ(net.count(ElementType::Pipe), std::size_t{7});
    CHECK_EQ(net.number(ElementType::Pipe, "P8"), 6);
    CHECK_EQ(element_id(net, *element_at(net, ElementType::Pipe, 7)), std::string("P10"));
    CHECK_EQ(net.number(ElementType::Pump, "PU1"), 1);
    // After P3 and P4 are gone, removing J4 succeeds; J5 moves from node 5 to node 4, and a
    // removed id numbers as 0.
    REQUIRE(engine.run("REMOVE JUNCTION J4") == 0);
    CHECK_EQ(net.number(ElementType::Node, "J5"), 4);
    CHECK_EQ(net.number(ElementType::Pipe, "P5"), 3);
    CHECK_EQ(net.number(ElementType::Node, "J4"), 0);
    // Removing J4 also strips it from the WEST selection and the W zone and deletes the series
    // measured at it.
    CHECK(members(engine.project, "WEST") == (std::vector<std::string>{"J1"}));
    CHECK(net.zones.get("W")->nodes.empty());
    CHECK(net.series.empty());
    // Controls are numbered from 1: removing the third of four leaves three, and the former
    // fourth, the clock-time control, now sits at index 2.
    REQUIRE(engine.run("REMOVE CONTROL 3") == 0);
    CHECK_EQ(net.controls.size(), std::size_t{3});
    CHECK(net.controls[2].trigger == ControlTrigger::ClockTime);
}

TEST_CASE(selections_by_list_and_by_criteria) {
    fixtures::Engine engine;
    struct Case {
        const char *command;
        const char *name;
        std::vector<std::string> expected;
    };
    // Numeric criteria use <, >= and the like, text criteria = and <>, and AND joins two tests.
    // PU1 and V1 fall under TAG <> PVC, while PU1 is the one link WIDE leaves out, consistent with
    // a pump having no diameter. LIST keeps order and duplicates, and a criterion that matches
    // nothing still creates an empty selection.
    const Case cases[] = {
        {"SELECT PIPE SMALL WHERE DIAMETER < 150", "SMALL", {"P6", "P7"}},
        {"SELECT LINK DUC WHERE TAG = DUCTILE", "DUC", {"P1", "P5"}},
        {"SELECT LINK NOTPVC WHERE TAG <> PVC", "NOTPVC", {"P1", "P4", "P5", "P6", "P7", "P8", "PU1", "V1"}},
        {"SELECT PIPE MID WHERE DIAMETER >= 150 AND LENGTH > 400", "MID", {"P1", "P3", "P5"}},
        {"SELECT LINK WIDE WHERE DI > 90", "WIDE", {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "V1"}},
        {"SELECT TANK ALLT ALL", "ALLT", {"T1"}},
        {"SELECT NODE LIST J3 R1 J3", "LIST", {"J3", "R1", "J3"}},
        {"SELECT JUNCTION NONE WHERE ELEVATION > 1000", "NONE", {}},
    };
    // The cases run on one engine in order, so every selection created stays defined for the
    // checks after the loop.
    for (const auto &c : cases) {
        CHECK_EQ(engine.run(c.command), 0);
        if (members(engine.project, c.name) != c.expected)
            harness::record_failure(__FILE__, __LINE__, std::string(c.command) + " selected other elements");
    }
    // The selection remembers the element type it was built over.
    CHECK(engine.project.network.selections.get("SMALL")->type == ElementType::Pipe);
    // Selecting again under an existing name replaces its members rather than adding to them.
    REQUIRE(engine.run("SELECT PIPE SMALL WHERE DIAMETER > 150") == 0);
    CHECK(members(engine.project, "SMALL") == (std::vector<std::string>{"P1", "P8"}));
    REQUIRE(engine.run("REMOVE SELECTION SMALL") == 0);
    CHECK(!engine.project.network.selections.contains("SMALL"));
}

TEST_CASE(demand_codes_zones_patterns_and_settings) {
    fixtures::Engine engine;
    Network &net = engine.project.network;
    // J2 starts with DOMESTIC 2.5 on PD and INDUSTRY 1.0: the DOMESTIC entry is replaced in place,
    // IRRIGATION is appended with no pattern, and NONE removes INDUSTRY, which leaves the two
    // entries checked below.
    REQUIRE(engine.run("DEMAND J2 DOMESTIC 4 PI") == 0);
    REQUIRE(engine.run("DEMAND J2 IRRIGATION 0.5") == 0);
    REQUIRE(engine.run("DEMAND J2 INDUSTRY NONE") == 0);
    const std::vector<Demand> expected{{"DOMESTIC", 4, "PI"}, {"IRRIGATION", 0.5, ""}};
    CHECK(net.nodes().get("J2")->demands == expected);
    // A new code named in a DEMAND command is registered in the code table.
    CHECK(net.codes.contains("IRRIGATION"));
    REQUIRE(engine.run("CODE IRRIGATION \"garden watering\"") == 0);
    CHECK_EQ(net.codes.get("IRRIGATION")->description, std::string("garden watering"));
    // Nodes with an elevation of at least 78 form HIGH, ZONE ... FROM copies those members into
    // zone UPPER, and the zone name then reads back through a member's ZN attribute.
    REQUIRE(engine.run("SELECT NODE HIGH WHERE ELEVATION >= 78") == 0);
    REQUIRE(engine.run("ZONE UPPER FROM HIGH") == 0);
    CHECK(net.zones.get("UPPER")->nodes == (std::vector<std::string>{"J1", "J4", "R1", "T1"}));
    CHECK_EQ(read_text(engine.project, *find_element(net, ElementType::Node, "J4"), *find_attribute("ZN")),
             std::string("UPPER"));
    // Redefining a pattern replaces its factor list.
    REQUIRE(engine.run("PATTERN PI 2 2") == 0);
    CHECK(net.patterns.get("PI")->factors == (std::vector<double>{2, 2}));
    // A curve that no element uses can be removed, unlike C1, which the pump uses.
    REQUIRE(engine.run("CURVE C2 10 40") == 0);
    REQUIRE(engine.run("REMOVE CURVE C2") == 0);
    // Worked conversion: 0:15 is 15 minutes, stored as 900 seconds. The option value "pda" is
    // stored upper-cased, and 2024-02-29 is accepted where 2023-02-29 was refused.
    REQUIRE(engine.run("TIME HYDRAULIC TIMESTEP 0:15") == 0);
    REQUIRE(engine.run("OPTION DEMAND MODEL pda") == 0);
    REQUIRE(engine.run("REFDATE 2024-02-29 23:59:59") == 0);
    CHECK_EQ(engine.project.settings.times.hydraulic_step, std::int64_t{900});
    CHECK_EQ(engine.project.settings.option("DEMAND MODEL").value_or(""), std::string("PDA"));
    CHECK_EQ(engine.var("refdate"), std::string("2024-02-29 23:59:59"));
    // A control with a number in place of OPEN or CLOSED becomes a setting action carrying that
    // number.
    REQUIRE(engine.run("CONTROL LINK V1 25 IF NODE J7 BELOW 10") == 0);
    CHECK(net.controls.back().action == ControlAction::Setting && net.controls.back().setting == 25);
    // NIGHT is the only rule in the fixture, so removing it empties the list.
    REQUIRE(engine.run("REMOVE RULE NIGHT") == 0);
    CHECK(net.rules.empty());
}

TEST_CASE(save_load_new_and_title) {
    fixtures::Engine engine;
    // scratch_dir gives a per-test directory, which the test removes at the end.
    const auto dir = fixtures::scratch_dir("save_load");
    const Project original = engine.project;
    const std::string path = (dir / "copy.inp").string();
    // The path is quoted so that a directory name with spaces stays one word; a successful save
    // records the file in NETWORK_FILE.
    REQUIRE(engine.run("SAVE \"" + path + "\"") == 0);
    CHECK_EQ(engine.var("NETWORK_FILE"), path);
    REQUIRE(engine.run("NEW") == 0);
    CHECK_EQ(engine.var("NODE_COUNT"), std::string("0"));
    // Loading the saved file must reproduce the project exactly, so NEW followed by LOAD is a full
    // round trip.
    REQUIRE(engine.run("LOAD \"" + path + "\"") == 0);
    CHECK(engine.project == original);
    // TITLE takes the rest of the line unquoted, commas and spaces included.
    REQUIRE(engine.run("TITLE Looped network, revision 2") == 0);
    CHECK_EQ(engine.var("TITLE"), std::string("Looped network, revision 2"));
    std::filesystem::remove_all(dir);
}

TEST_CASE(hostile_commands_never_crash) {
    fixtures::Engine engine;
    const Project before = engine.project;
    // An empty line or a comment-only line does nothing and reports success.
    CHECK_EQ(engine.run(""), 0);
    CHECK_EQ(engine.run("   ; only a comment"), 0);
    // A line of 1 << 20 (1048576) characters is refused as an unknown command, and the stored
    // error and echoed command are capped so these variables stay small.
    CHECK_EQ(engine.run(std::string(1 << 20, 'x')), static_cast<int>(Status::UnknownCommand));
    CHECK(engine.var("LAST_ERROR").size() < 400);
    CHECK(engine.var("LAST_COMMAND").size() <= 256);
    // 100000 nines and 1e400 both lie beyond the range of a double, and "-nan" is not a finite
    // number, so all three are refused as bad numbers.
    CHECK_EQ(engine.run("SET PIPE DIAMETER P1 " + std::string(100000, '9')), static_cast<int>(Status::BadNumber));
    // These high bytes are accepted as a tag, which is why only P1's length is compared with the
    // snapshot at the end.
    CHECK_EQ(engine.run("SET PIPE TAG P1 \xff\xfe"), 0);
    // The explicit length of 18 (16 characters of text plus two bytes) keeps the embedded NUL in
    // the string, and a NUL makes the tag a bad identifier.
    CHECK_EQ(engine.run(std::string("SET PIPE TAG P1 \xff\x00", 18)), static_cast<int>(Status::BadIdentifier));
    // An unterminated quote is a syntax error, as is a quoted value containing a line break.
    CHECK_EQ(engine.run("SET PIPE DIAMETER \"P1"), static_cast<int>(Status::Syntax));
    // An id of 49 characters is over the length limit; the reader test refuses the same length.
    CHECK_EQ(engine.run("ADD JUNCTION " + std::string(49, 'J') + " 1"), static_cast<int>(Status::IdTooLong));
    CHECK_EQ(engine.run("SET PIPE LENGTH P1 1e400"), static_cast<int>(Status::BadNumber));
    CHECK_EQ(engine.run("SET PIPE LENGTH P1 -nan"), static_cast<int>(Status::BadNumber));
    // A time of 1e300 is refused as a bad time.
    CHECK_EQ(engine.run("MEASURE NODE HEAD J1 1e300 1"), static_cast<int>(Status::BadTime));
    CHECK_EQ(engine.run("TITLE \"two\nlines\""), static_cast<int>(Status::Syntax));
    CHECK_EQ(engine.project.network.links().get("P1")->length, before.network.links().get("P1")->length);
}

TEST_CASE(random_commands_are_all_or_nothing_and_stay_writable) {
    // Commands made of words the language knows, in random order: each one either fails
    // and leaves the model as it was, or succeeds and leaves a model that the network
    // file keeps whole.
    const char *words[] = {"SET",  "ADD",    "REMOVE", "SELECT",  "PIPE",  "NODE",  "LINK",   "TANK",   "JUNCTION",
                           "DI",   "P1",     "J1",     "T1",      "PU1",   "V1",    "100",    "-1",     "WHERE",
                           "<",    "AND",    "ALL",    "DEMAND",  "CODE",  "ZONE",  "FROM",   "MEASURE", "0:00",
                           "1:00", "LEVEL",  "IF",     "THEN",    "IS",    "OPEN",  "TIME",   "OPTION", "PATTERN",
                           "PD",   "C1",     "TITLE",  "STATUS",  "2",     "TAG",   "SPEED",  "\"  x\"", "CONTROL"};
    fixtures::Engine engine;
    // The seed is fixed, so every run builds the same 3000 commands and a failure can be replayed.
    std::uint32_t seed = 2024;
    const auto next = [&seed]() {
        // Linear congruential step that wraps modulo 2^32 through unsigned arithmetic; the shift
        // drops the low 8 bits, which repeat with the shortest periods in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int successes = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string command;
        // Each command has 1 to 7 words, since next() % 7 ranges from 0 to 6.
        for (std::uint32_t n = 1 + next() % 7; n > 0; --n)
            command += std::string(words[next() % std::size(words)]) + " ";
        const Project before = engine.project;
        // A refused command must leave the model exactly as it was before the command.
        if (engine.run(command) != 0) {
            if (!(engine.project == before))
                harness::record_failure(__FILE__, __LINE__, "'" + command + "' failed half-way");
            continue;
        }
        ++successes;
        // Every accepted state must survive formatting to network-file text and parsing back
        // unchanged.
        if (!(parse_inp(format_inp(engine.project), "again.inp") == engine.project))
            harness::record_failure(__FILE__, __LINE__, "'" + command + "' left a model the file does not keep");
    }
    // Requiring more than 10 successes keeps the test from passing when nearly every random
    // command is refused.
    CHECK(successes > 10);
}
