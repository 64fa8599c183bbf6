// test_interpreter.cpp - the command queue, generated commands, command files and system variables.
#include "harness.hpp"

#include "fixtures.hpp"
#include "model/attributes.hpp"
#include "model/keywords.hpp"

#include <fstream>
#include <string>

using namespace pyqul::model;

namespace {

// Binary mode writes the text byte for byte, so the "\r\n" line ends in outer.cmd reach the reader
// unchanged.
void write_text(const std::filesystem::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// generate takes plain ints, so the enum is cast to its underlying value.
constexpr int code_of(Command command) { return static_cast<int>(command); }

} // namespace

// enqueue only stores commands. The project stays equal to its copy until commit, even though the
// third command names a missing pipe.
TEST_CASE(commit_runs_the_queue_as_one_transaction) {
    fixtures::Engine engine;
    const Project before = engine.project;
    CHECK_EQ(engine.interpreter.enqueue("SET PIPE DIAMETER P1 300"), 0);
    CHECK_EQ(engine.interpreter.enqueue("ADD JUNCTION J9 50"), 0);
    CHECK_EQ(engine.interpreter.enqueue("SET PIPE DIAMETER P99 300"), 0);
    CHECK_EQ(engine.interpreter.queued(), std::size_t{3});
    CHECK_EQ(engine.var("QUEUE_LENGTH"), std::string("3"));
    CHECK(engine.project == before);
    // commit(false) stops at the first failure and undoes the earlier commands too, so P1's
    // diameter and J9 are both rolled back.
    CHECK_EQ(engine.interpreter.commit(false), static_cast<int>(Status::UnknownLink));
    CHECK(engine.project == before);
    // The queue is emptied even when commit fails, so a second commit has nothing to run and
    // returns 0.
    CHECK_EQ(engine.interpreter.queued(), std::size_t{0});
    // rfind(prefix, 0) == 0 tests that LAST_ERROR starts with the prefix. Commands are counted
    // from 1 in the message.
    CHECK(engine.var("LAST_ERROR").rfind("queued command 3: unknown link", 0) == 0);
    CHECK_EQ(engine.interpreter.commit(false), 0);
}

TEST_CASE(commit_keep_going_keeps_every_success) {
    fixtures::Engine engine;
    engine.interpreter.enqueue("SET PIPE DIAMETER P1 300");
    engine.interpreter.enqueue("SET PIPE DIAMETER P1 -3");
    engine.interpreter.enqueue("ADD JUNCTION J9 50");
    engine.interpreter.enqueue("NONSENSE");
    // With keep-going, commands 1 and 3 stay applied while 2 and 4 fail. The status and the
    // message are those of command 2, the first failure.
    CHECK_EQ(engine.interpreter.commit(true), static_cast<int>(Status::BadValue));
    CHECK_EQ(engine.project.network.links().get("P1")->diameter, 300.0);
    CHECK(engine.project.network.nodes().contains("J9"));
    CHECK(engine.var("LAST_ERROR").rfind("queued command 2: value out of range", 0) == 0);
}

TEST_CASE(generated_commands_come_from_codes) {
    fixtures::Engine engine;
    const int diameter = static_cast<int>(AttrId::Diameter);
    CHECK_EQ(engine.interpreter.generate(code_of(Command::Set), 6, diameter, "P1 250", true), 0);
    CHECK_EQ(engine.project.network.links().get("P1")->diameter, 250.0);
    // Module 6 with the Diameter word code renders as "SET PIPE DI", and the arguments "P1 250"
    // are appended.
    CHECK_EQ(engine.var("LAST_COMMAND"), std::string("SET PIPE DI P1 250"));
    // With the last argument false, the generated command is queued instead of run. The blanks
    // around " 48:00 " are tolerated, and 48 hours becomes 48 × 3600 = 172800 seconds.
    CHECK_EQ(engine.interpreter.generate(code_of(Command::Time), 1, 0, " 48:00 ", false), 0);
    CHECK_EQ(engine.interpreter.queued(), std::size_t{1});
    CHECK_EQ(engine.interpreter.commit(false), 0);
    CHECK_EQ(engine.project.settings.times.duration, std::int64_t{172800});
    CHECK_EQ(engine.interpreter.generate(code_of(Command::Remove), static_cast<int>(RemoveModule::Rule), 0,
                                         "NIGHT", true),
             0);
    // Removing NIGHT leaves the rule list empty, so NIGHT is the engine's only rule.
    CHECK(engine.project.network.rules.empty());
    struct Bad {
        int command;
        int module;
        int word;
    };
    // Each bad entry has one part out of range: command 0, command 99, module 42, or word 999.
    // Each one gives UnknownKeywordCode and queues nothing.
    const Bad bad[] = {{0, 0, 0}, {99, 0, 0}, {code_of(Command::Set), 42, 0}, {code_of(Command::Set), 6, 999}};
    for (const auto &b : bad)
        CHECK_EQ(engine.interpreter.generate(b.command, b.module, b.word, "x", true),
                 static_cast<int>(Status::UnknownKeywordCode));
    CHECK_EQ(engine.interpreter.queued(), std::size_t{0});
}

TEST_CASE(example_command_file_loads_measurements) {
    fixtures::Engine engine;
    // NEW clears the model, so the nine nodes below come from the file "looped.inp" that the
    // command file is given as its argument.
    REQUIRE(engine.run("NEW") == 0);
    CHECK_EQ(engine.interpreter.run_file("looped_measures.cmd", "looped.inp"), 0);
    const Network &net = engine.project.network;
    CHECK_EQ(net.count(ElementType::Node), std::size_t{9});
    const MeasuredSeries *level = net.find_series(ElementType::Node, "T1", static_cast<int>(AttrId::Level));
    REQUIRE(level != nullptr);
    CHECK_EQ(level->points.size(), std::size_t{5});
    // The third level point sits at 7200 seconds, so clock times in the file become seconds.
    CHECK(level->points[2] == (Measurement{7200, 3.9}));
    CHECK(net.find_series(ElementType::Link, "PU1", static_cast<int>(AttrId::Flow)) != nullptr);
    // Series are found by element type as well as id, so T1's level is not found among links.
    CHECK(net.find_series(ElementType::Link, "T1", static_cast<int>(AttrId::Level)) == nullptr);
    CHECK_EQ(net.codes.get("INDUSTRY")->description, std::string("factories on the east side"));
    CHECK_EQ(net.zones.get("NORTH")->nodes.size(), std::size_t{4});
    // REFDATE is reported with seconds added, in the form "2024-03-01 06:00:00".
    CHECK_EQ(engine.var("REFDATE"), std::string("2024-03-01 06:00:00"));
    CHECK(engine.var("NETWORK_FILE").find("looped.inp") != std::string::npos);
    CHECK_EQ(engine.interpreter.run_file("looped_measures.cmd", ""), static_cast<int>(Status::MissingArgument));
    CHECK(engine.var("LAST_ERROR").rfind("missing command file argument: looped_measures.cmd:3:", 0) == 0);
}

TEST_CASE(failing_command_files_change_nothing) {
    fixtures::Engine engine;
    const auto dir = fixtures::scratch_dir("cmdfiles");
    // partial.cmd changes P1, sets the variable STEP, and then uses its first argument $1 as a
    // pipe id.
    write_text(dir / "partial.cmd", "SET PIPE DIAMETER P1 999\nVAR STEP one\nSET PIPE DIAMETER $1 5\n");
    write_text(dir / "outer.cmd", "ADD JUNCTION J9 50\r\nRUN \"" + (dir / "partial.cmd").string() + "\" P77\r\n");
    write_text(dir / "self.cmd", "RUN \"" + (dir / "self.cmd").string() + "\"\n");
    const Project before = engine.project;
    // The nested run fails on P77, and everything the two files did is undone. That includes J9,
    // P1's diameter and the variable STEP.
    CHECK_EQ(engine.interpreter.run_file((dir / "outer.cmd").string(), ""), static_cast<int>(Status::UnknownLink));
    CHECK(engine.project == before);
    CHECK(!engine.variables.get("STEP", engine.project).has_value());
    CHECK(engine.var("LAST_ERROR").rfind("unknown link: outer.cmd:2: partial.cmd:3: PIPE 'P77'", 0) == 0);
    // A file that runs itself is stopped with NestingTooDeep rather than recursing without end.
    CHECK_EQ(engine.interpreter.run_file((dir / "self.cmd").string(), ""), static_cast<int>(Status::NestingTooDeep));
    // The quoted argument "\"P2\"" becomes $1 = P2. After this successful run, both the diameter
    // and STEP remain.
    CHECK_EQ(engine.interpreter.run_file((dir / "partial.cmd").string(), "\"P2\""), 0);
    CHECK_EQ(engine.project.network.links().get("P2")->diameter, 5.0);
    CHECK_EQ(engine.var("STEP"), std::string("one"));
    // An argument with an unclosed quote is refused with Syntax.
    CHECK_EQ(engine.interpreter.run_file((dir / "partial.cmd").string(), "\"P2"), static_cast<int>(Status::Syntax));
    std::filesystem::remove_all(dir);
}

TEST_CASE(system_variables_report_state) {
    fixtures::Engine engine;
    // Variable names match without regard to case: "version" and "workdir" find their upper-case
    // entries.
    CHECK_EQ(engine.var("version"), std::string(model_version));
    CHECK_EQ(engine.var("NODE_COUNT"), std::string("9"));
    CHECK_EQ(engine.var("LINK_COUNT"), std::string("10"));
    CHECK_EQ(engine.var("FLOW_UNITS"), std::string("LPS"));
    CHECK(!engine.variables.get("NO_SUCH_VARIABLE", engine.project).has_value());
    // J1 cannot be removed while pipe P1 uses it. LAST_STATUS then holds the status as a decimal
    // number.
    CHECK_EQ(engine.run("REMOVE NODE J1"), static_cast<int>(Status::ElementInUse));
    CHECK_EQ(engine.var("LAST_STATUS"), std::to_string(static_cast<int>(Status::ElementInUse)));
    CHECK_EQ(engine.var("LAST_ERROR"), std::string("element still in use: 'J1' is used by link 'P1'"));
    CHECK_EQ(engine.var("LAST_COMMAND"), std::string("REMOVE NODE J1"));
    // VAR stores the name in upper case, and the rest of the line, "peak hour", as the value. A
    // successful command clears LAST_ERROR.
    CHECK_EQ(engine.run("VAR scenario peak hour"), 0);
    CHECK_EQ(engine.var("SCENARIO"), std::string("peak hour"));
    CHECK_EQ(engine.var("LAST_ERROR"), std::string());
    engine.variables.set_system("WORKDIR", "/tmp/work");
    CHECK_EQ(engine.var("workdir"), std::string("/tmp/work"));
    // A name set by set_system is reserved, so VAR cannot overwrite it.
    CHECK_EQ(engine.run("VAR WORKDIR elsewhere"), static_cast<int>(Status::ReservedVariable));
}
