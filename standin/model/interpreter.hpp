// interpreter.hpp - runs commands at once, from a queue or from command files, and reports a status.
#pragma once

#include "model/commands.hpp"
#include "model/status.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

// The command interpreter of one engine. It acts on a project and system variables
// that its owner keeps alive longer than the interpreter. Every call returns a status
// (0 on success, a Status value otherwise) and records it in LAST_STATUS, its message
// in LAST_ERROR ("" on success) and the command in LAST_COMMAND. No call throws.
class Interpreter {
public:
    Interpreter(Project &project, SystemVariables &variables, PathResolver resolver = {});

    // Runs one command line.
    int execute(std::string_view command) noexcept;

    // Adds a command line to the queue, unchecked; commit() runs it.
    int enqueue(std::string_view command) noexcept;

    // Runs the queued commands in order and empties the queue. With keep_going false the
    // queue is one transaction: the first failure undoes the queue's earlier commands.
    // With keep_going true every command that succeeds stays, failures are skipped, and
    // the status is that of the first failure.
    int commit(bool keep_going) noexcept;

    // Runs a command file with an argument text (see arguments.hpp) as one transaction.
    int run_file(std::string_view file, std::string_view arguments) noexcept;

    // Builds the command "<main keyword> [<module keyword>] [<attribute keyword>] <text>"
    // from a main command code, a module code (0: none) and an attribute index (0: none),
    // then runs it at once (execute_now) or queues it.
    int generate(int command, int module, int word, std::string_view text, bool execute_now) noexcept;

    // Forgets the queued commands.
    void clear_queue() noexcept { queue_.clear(); }

    // Number of queued commands.
    std::size_t queued() const noexcept { return queue_.size(); }

private:
    // Records an outcome in the system variables and returns its status.
    int record(std::string_view command, const Outcome &outcome) noexcept;

    Project &project_;
    SystemVariables &variables_;
    PathResolver resolver_;
    std::vector<std::string> queue_;
};

} // namespace pyqul::model
