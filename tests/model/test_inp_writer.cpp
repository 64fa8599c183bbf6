// test_inp_writer.cpp - writing network files: round trips, extension sections and write failures.
#include "harness.hpp"

#include "fixtures.hpp"
#include "model/inp_reader.hpp"
#include "model/inp_writer.hpp"

#include <string>

using namespace pyqul::model;

namespace {

// Reads back what the writer makes of a project.
Project round_trip(const Project &project, const WriteOptions &options = {}) {
    // Formats the project to text and parses that text back under a fixed name, so no file is
    // touched. Any difference between input and result comes from the writer and reader pair
    // alone.
    return parse_inp(format_inp(project, options), "written.inp");
}

} // namespace

// The whole project is compared first, then network and settings on their own, so that a failure
// shows which part differs.
TEST_CASE(example_network_survives_a_round_trip) {
    const Project original = fixtures::looped();
    const Project again = round_trip(original);
    CHECK(again == original);
    CHECK(again.network == original.network);
    CHECK(again.settings == original.settings);
    // The text is stable: writing the read-back copy gives exactly the same text as the first
    // write.
    CHECK_EQ(format_inp(again), format_inp(original));
}

TEST_CASE(edited_models_with_every_optional_field_survive_a_round_trip) {
    fixtures::Engine engine;
    // Each command reaches a writer branch that the example file alone does not.
    const char *edits[] = {
        "ADD TANK T2 90 2 0 5 8 1.5 VC YES",
        "ADD JUNCTION J8 55",
        "ADD PUMP PU2 J4 J8 POWER 7.5 SPEED 1.2 PATTERN PI",
        "ADD VALVE V2 J8 J7 80 GPV HLC 0.3",
        "ADD VALVE V3 J7 J8 80 PCV 40 0 HLC",
        "ADD VALVE V4 J7 J8 80 TCV 5",
        "SET VALVE STATUS V4 1",
        "ADD PIPE P10 J8 J7",
        "ADD PIPE P9 J8 T2 120 90 130 0 CV",
        "SET PIPE STATUS P9 0",
        "SET PUMP STATUS PU1 0",
        "SET VALVE STATUS V1 1",
        "DEMAND J4 DEFAULT 2 PD",
        "DEMAND J6 DEFAULT 1",
        "DEMAND J6 FIRE 30",
        "CODE FIRE \"fire flow; hydrant tests\"",
        "SET NODE TAG J8 NEW-AREA",
        "ZONE \"NORTH SIDE\" J1 J2 J5",
        "SELECT PIPE SMALL WHERE DIAMETER < 150",
        "SELECT NODE EMPTY WHERE ELEVATION > 1000",
        "MEASURE TANK LEVEL T1 0:00 3 0:30 3.25 1:00:15 3.5",
        "MEASURE PIPE FLOW P1 1.5 10.25",
        "REFDATE 2024-03-01 06:00",
        "TITLE \"  padded \" title",
        "TIME STATISTIC AVERAGED",
        "OPTION PATTERN PD",
        "RULE SECOND IF LINK P1 FLOW > 3 OR NODE J8 PRESSURE <= 20 THEN PUMP PU2 STATUS IS CLOSED",
        "CONTROL LINK V2 0.5 AT TIME 3.25",
        "PATTERN LONG 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
    };
    // The curves must exist before the lines that name them.
    CHECK_EQ(engine.run("CURVE VC 0 0 5 250"), 0);
    // HLC is given the HEADLOSS type by direct assignment on the project. This happens before the
    // GPV valve V2 that names it is added.
    CHECK_EQ(engine.run("CURVE HLC 0 0 10 2"), 0);
    engine.project.network.curves.get("HLC")->type = "HEADLOSS";
    // A failing edit is recorded with its text and LAST_ERROR, and the loop goes on, so one broken
    // edit does not hide the others.
    for (const char *edit : edits)
        if (engine.run(edit) != 0)
            harness::record_failure(__FILE__, __LINE__, std::string(edit) + " -> " + engine.var("LAST_ERROR"));
    const Project &edited = engine.project;
    // J8 comes after the tank T2 in model order: the writer must keep that numbering.
    CHECK_EQ(edited.network.number(ElementType::Node, "J8"), 11);
    const Project again = round_trip(edited);
    CHECK(again.network == edited.network);
    CHECK(again.settings == edited.settings);
    // Reading the file back must give J8 the same number, so sections are written in model order
    // rather than regrouped.
    CHECK_EQ(again.network.number(ElementType::Node, "J8"), 11);
    // The description holds a semicolon, which starts a comment in an INP line. It must come back
    // whole from inside its quotes.
    CHECK_EQ(again.network.codes.get("FIRE")->description, std::string("fire flow; hydrant tests"));
}

TEST_CASE(epanet_only_files_drop_the_extension_sections) {
    fixtures::Engine engine;
    REQUIRE(engine.run("ZONE NORTH J1 J2") == 0);
    REQUIRE(engine.run("REFDATE 2024-01-01") == 0);
    REQUIRE(engine.run("MEASURE NODE PRESSURE J1 0 30") == 0);
    // WriteOptions{false} leaves out the extension sections; none of the five headers may appear
    // anywhere in the text.
    const std::string text = format_inp(engine.project, WriteOptions{false});
    for (const char *section : {"[ZONES]", "[SELECTIONS]", "[MEASURES]", "[REFDATE]", "[DEMAND CODES]"})
        CHECK(text.find(section) == std::string::npos);
    const Project again = round_trip(engine.project, WriteOptions{false});
    // Zones, measured series and the reference date are lost, while the EPANET nodes and links
    // come back unchanged.
    CHECK(again.network.zones.empty() && again.network.series.empty());
    CHECK(!again.settings.reference_date.has_value());
    CHECK(again.network.nodes() == engine.project.network.nodes());
    CHECK(again.network.links() == engine.project.network.links());
}

TEST_CASE(files_are_written_whole_or_reported) {
    const Project project = fixtures::looped();
    const auto dir = fixtures::scratch_dir("writer");
    const auto path = dir / "saved.inp";
    REQUIRE(write_inp_file(path, project).ok());
    Project loaded;
    REQUIRE(read_inp_file(path, loaded).ok());
    CHECK(loaded == project);
    // After a successful save no "saved.inp.part" file is left beside the target.
    CHECK(!std::filesystem::exists(dir / "saved.inp.part"));
    // A parent folder that does not exist gives FileUnwritable, and the message names the file
    // that could not be written.
    const Outcome failed = write_inp_file(dir / "no such folder" / "x.inp", project);
    CHECK_EQ(failed.status, Status::FileUnwritable);
    CHECK(failed.message.find("x.inp") != std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_CASE(saved_files_read_back_or_the_edit_is_refused) {
    fixtures::Engine engine;
    // Names that would read back as section headers, and texts that cannot be quoted, are refused.
    for (const char *edit : {"ADD JUNCTION [END] 10", "CODE [PIPES]", "CODE C9 a\"b c", "ZONE [Z] J1"})
        CHECK(engine.run(edit) != 0);
    // Every other printable character survives a save and a reload.
    std::string printable;
    // The printable characters run from '!' to '~', which is 94 characters. Dropping the quote and
    // the semicolon leaves 92.
    for (char c = '!'; c <= '~'; ++c)
        if (c != '"' && c != ';')
            printable += c;
    // The three names use characters 0-39, 87-91 and 40-86. Together they cover all 92 characters
    // exactly once.
    REQUIRE(engine.run("ADD JUNCTION x" + printable.substr(0, 40) + " 10") == 0);
    REQUIRE(engine.run("ADD JUNCTION z" + printable.substr(87) + " 10") == 0);
    REQUIRE(engine.run("ADD JUNCTION y" + printable.substr(40, 47) + " 10") == 0);
    // The quoted description holds all 92 characters, plus the semicolon and blanks that are left
    // out of the names.
    REQUIRE(engine.run("CODE C9 \"" + printable + " with ; and blanks\"") == 0);
    const Project again = round_trip(engine.project);
    CHECK(again.network == engine.project.network);
}

TEST_CASE(extension_sections_hide_from_epanet_behind_comments) {
    fixtures::Engine engine;
    REQUIRE(engine.run("ZONE NORTH J1 J2") == 0);
    const std::string text = format_inp(engine.project);
    CHECK(text.find("\n[ZONES]") == std::string::npos);
    // Each line of an extension section is written behind ";@", so an EPANET reader sees only
    // comment lines, while this reader restores the zone.
    CHECK(text.find("\n;@[ZONES]\n;@NORTH J1 J2\n") != std::string::npos);
    CHECK(round_trip(engine.project).network.zones == engine.project.network.zones);
}
