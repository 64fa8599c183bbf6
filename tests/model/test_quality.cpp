// test_quality.cpp - the water-quality sections: reading, refusals, writing back and edits that keep references.
#include "harness.hpp"

#include "fixtures.hpp"
#include "model/inp_reader.hpp"
#include "model/inp_writer.hpp"
#include "model/text.hpp"

#include <cmath>
#include <string>

using namespace pyqul::model;

namespace {

const std::string base = "[JUNCTIONS]\nJ1 10 1\nJ2 10 1\n[RESERVOIRS]\nR1 50\n[TANKS]\nT1 20 2 0 6 10\nT2 20 2 0 6 10\n"
                         "[PIPES]\nP1 R1 J1 100 200 100\nP2 J1 J2 100 200 120\nP3 J2 T1 100 200 90\nP4 J2 T2 1 1 1\n"
                         "[PUMPS]\nPU R1 J2 POWER 1\n[PATTERNS]\nPT 1 2\n";

// R1 has no source type, and T2 gives its mixing model in lower case. WALL P1 P2 sets a range of
// pipes. BULK PU names a pump.
const std::string quality = "[SOURCES]\nJ1 MASS 5 PT\nR1 -2.5\nT1 FLOWPACED 1e-3\n"
                            "[MIXING]\nT1 2COMP 0.25\nT2 lifo\n"
                            "[REACTIONS]\nORDER BULK -1\nORDER WALL 0\nORDER TANK 2\nGLOBAL BULK -0.5\nGLOBAL WALL -1\n"
                            "LIMITING POTENTIAL 4\nROUGHNESS CORRELATION 0\nBULK P2 0\nWALL P1 P2 -0.25\nBULK PU 7\n"
                            "TANK T2 -0.125\n"
                            "[OPTIONS]\nQUALITY Fluoride ug/L\n";

// These helpers return elements by id for the checks below; every id used appears in the base
// text.
const Node &node(const Project &project, const std::string &id) { return *project.network.nodes().get(id); }
const Link &link(const Project &project, const std::string &id) { return *project.network.links().get(id); }

} // namespace

TEST_CASE(quality_sections_are_read_and_written_back) {
    const Project project = parse_inp(base + quality, "quality.inp");
    CHECK(node(project, "J1").source == (Source{SourceType::Mass, 5.0, "PT"}));
    // A source line with only a value reads as a concentration source with no pattern.
    CHECK(node(project, "R1").source == (Source{SourceType::Concen, -2.5, ""}));
    CHECK(node(project, "T1").source == (Source{SourceType::FlowPaced, 1e-3, ""}));
    CHECK(!node(project, "J2").source);
    CHECK(node(project, "T1").mixing == MixingModel::TwoCompartment && node(project, "T1").mixing_fraction == 0.25);
    // Without a fraction, the mixing fraction reads as 1.0.
    CHECK(node(project, "T2").mixing == MixingModel::Lifo && node(project, "T2").mixing_fraction == 1.0);
    const Reactions &r = project.settings.reactions;
    // The seven values are bulk order, wall order, tank order, global bulk, global wall, limiting
    // potential and roughness correlation, in this order.
    CHECK(r == (Reactions{-1.0, 0.0, 2.0, -0.5, -1.0, 4.0, 0.0}));
    // P1..P2 by text order; BULK P2 0 is the pipe's own value; pumps take no coefficients.
    CHECK(link(project, "P1").bulk == std::nullopt && link(project, "P1").wall == -0.25);
    CHECK(link(project, "P2").bulk == 0.0 && link(project, "P2").wall == -0.25);
    CHECK(!link(project, "P3").bulk && !link(project, "P3").wall && !link(project, "PU").bulk);
    CHECK(!node(project, "T1").bulk && node(project, "T2").bulk == -0.125);
    CHECK(quality_option(project.settings) == (QualityOption{QualityType::Chemical, "Fluoride", "ug/L", ""}));

    // Quality sections are written whether or not extensions are on, so both writes read back to
    // the same project.
    for (const bool extensions : {true, false}) {
        const Project again = parse_inp(format_inp(project, WriteOptions{extensions}), "again.inp");
        CHECK(again == project);
    }
}

TEST_CASE(coefficients_in_effect_follow_the_global_values_and_the_roughness_correlation) {
    Project project = parse_inp(base + quality, "quality.inp");
    Reactions &r = project.settings.reactions;
    // P1 has no bulk value of its own, so it takes the global -0.5. P2's own 0 is used even though
    // it is zero.
    CHECK_EQ(pipe_bulk(link(project, "P1"), r), -0.5);
    CHECK_EQ(pipe_bulk(link(project, "P2"), r), 0.0);
    // With correlation 0, the wall coefficient falls back to the global -1.
    CHECK_EQ(pipe_wall(link(project, "P3"), r, "H-W"), -1.0);
    // A pump link gets 0, while tank T1 falls back to the global bulk coefficient.
    CHECK_EQ(pipe_bulk(link(project, "PU"), r), 0.0);
    CHECK_EQ(tank_bulk(node(project, "T1"), r), -0.5);
    CHECK_EQ(tank_bulk(node(project, "T2"), r), -0.125);
    r.roughness_correlation = 3.0;
    const Link &p3 = link(project, "P3"); // roughness 90, diameter 200
    // Hazen-Williams divides the correlation by the roughness: 3 / 90.
    CHECK_EQ(pipe_wall(p3, r, "H-W"), 3.0 / 90.0);
    // Darcy-Weisbach divides by |ln(roughness / diameter)|, which is |ln(0.45)| for P3.
    CHECK_EQ(pipe_wall(p3, r, "D-W"), 3.0 / std::abs(std::log(90.0 / 200.0)));
    // Chezy-Manning multiplies instead: 3 × 90 = 270.
    CHECK_EQ(pipe_wall(p3, r, "C-M"), 3.0 * 90.0);
    CHECK_EQ(pipe_wall(link(project, "P1"), r, "C-M"), -0.25); // its own value wins
}

TEST_CASE(quality_option_forms) {
    struct Case {
        const char *words;
        QualityOption option;
        const char *written;
    };
    // "CHEMICAL ug/L" yields name "Chemical" with mg/L units. The trailing "x" after the quoted
    // name is dropped. TRACEX is read as TRACE, while TRAC is read as a chemical named TRAC with
    // units J1.
    const Case cases[] = {
        {"none", {}, "NONE"},
        {"CHEMICAL ug/L", {QualityType::Chemical, "Chemical", "mg/L", ""}, "Chemical mg/L"},
        {"Chlorine", {QualityType::Chemical, "Chlorine", "mg/L", ""}, "Chlorine mg/L"},
        {"\"free chlorine\" ug/L x", {QualityType::Chemical, "free chlorine", "ug/L", ""}, "\"free chlorine\" ug/L"},
        {"age", {QualityType::Age, "", "", ""}, "AGE"},
        {"TRACEX J1", {QualityType::Trace, "", "", "J1"}, "TRACE J1"},
        {"TRAC J1", {QualityType::Chemical, "TRAC", "J1", ""}, "TRAC J1"},
    };
    for (const auto &c : cases) {
        const QualityOption option = parse_quality_option(tokenize(c.words));
        CHECK(option == c.option);
        CHECK_EQ(format_quality_option(option), std::string(c.written));
        // Parsing the written form again must give the same option.
        CHECK(parse_quality_option(tokenize(format_quality_option(option))) == option);
    }
}

TEST_CASE(malformed_quality_lines_report_status_and_line) {
    struct Case {
        const char *text;
        Status status;
    };
    const Case cases[] = {
        {"[SOURCES]\nJ1 MASS\n", Status::MissingField}, // EPANET itself crashes on this line
        {"[SOURCES]\nJ1\n", Status::MissingField},
        {"[SOURCES]\nJ1 1e400\n", Status::BadNumber},
        {"[SOURCES]\nJX 1\n", Status::UnknownNode},
        {"[SOURCES]\nJ1 MASS 1 pt\n", Status::UnknownPattern},
        {"[SOURCES]\nJ1 CONC 1\n", Status::UnknownKeyword},
        {"[SOURCES]\nJ1 \"\" 1\n", Status::UnknownKeyword},
        {"[MIXING]\nT1 2COMP nan\n", Status::BadNumber},
        {"[MIXING]\nT1 MIX\n", Status::UnknownKeyword},
        {"[REACTIONS]\nORDER WALL 2\n", Status::BadValue},
        {"[REACTIONS]\nGLOBAL TANK 2\n", Status::UnknownKeyword},
        {"[REACTIONS]\nBULK P1 inf\n", Status::BadNumber},
        {"[OPTIONS]\nQUALITY TRACE\n", Status::MissingField},
        {"[OPTIONS]\nQUALITY TRACE J9\n", Status::UnknownNode},
    };
    for (const auto &c : cases) {
        Project project;
        const std::string text = base + c.text;
        // A case that parses is recorded as a failure. A thrown ModelError must carry the expected
        // status and a "bad.inp:19: " prefix.
        try {
            project = parse_inp(text, "bad.inp");
            harness::record_failure(__FILE__, __LINE__, std::string("accepted: ") + c.text);
        } catch (const ModelError &error) {
            CHECK_EQ(error.status(), c.status);
            CHECK(std::string(error.what()).find("bad.inp:19: ") == 0);
        }
    }
}

TEST_CASE(edits_keep_quality_references) {
    fixtures::Engine engine;
    Project &project = engine.project;
    CHECK_EQ(engine.run("PATTERN PS 1 2"), 0);
    // The source is set directly on J2 so that pattern PS has a user outside the commands.
    project.network.node(*project.network.nodes().find("J2")).source = Source{SourceType::Setpoint, 1.0, "PS"};
    // PS cannot be removed while J2's source names it, and the message says where it is used.
    CHECK_EQ(engine.run("REMOVE PATTERN PS"), static_cast<int>(Status::ElementInUse));
    CHECK(engine.var("LAST_ERROR").find("the source of 'J2'") != std::string::npos);

    CHECK_EQ(engine.run("OPTION QUALITY TRACE J99"), static_cast<int>(Status::UnknownNode));
    CHECK_EQ(engine.run("ADD JUNCTION J9 10"), 0);
    CHECK_EQ(engine.run("OPTION QUALITY trace J9"), 0);
    // The lower-case "trace" is stored as "TRACE J9".
    CHECK_EQ(project.settings.option("QUALITY").value_or(""), std::string("TRACE J9"));
    // A traced node counts as in use, so J9 can be removed only after QUALITY moves to AGE.
    CHECK_EQ(engine.run("REMOVE NODE J9"), static_cast<int>(Status::ElementInUse));
    CHECK(engine.var("LAST_ERROR").find("the QUALITY option") != std::string::npos);
    CHECK_EQ(engine.run("OPTION QUALITY AGE"), 0);
    CHECK_EQ(engine.run("REMOVE NODE J9"), 0);
}
