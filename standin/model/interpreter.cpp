// interpreter.cpp - command execution, the queue with its commit, and status recording.
#include "model/interpreter.hpp"

#include "model/arguments.hpp"
#include "model/attributes.hpp"
#include "model/keywords.hpp"
#include "model/text.hpp"

namespace pyqul::model {

namespace {

// Longest command text kept in LAST_COMMAND, so that a huge command does not stay in memory twice.
constexpr std::size_t kept_command_length = 256;

} // namespace

// The project and variables are held by reference and must outlive the interpreter. The resolver
// is moved in.
Interpreter::Interpreter(Project &project, SystemVariables &variables, PathResolver resolver)
    : project_(project), variables_(variables), resolver_(std::move(resolver)) {}

// The command runs on the live project without a copy. Anything it changed before failing stays,
// and the outcome is recorded either way.
int Interpreter::execute(std::string_view command) noexcept {
    const Outcome outcome = guarded([&] {
        CommandContext context{project_, variables_, resolver_};
        run_command(context, command);
    });
    return record(command, outcome);
}

int Interpreter::enqueue(std::string_view command) noexcept {
    // Only the text is stored, and it is not checked until commit. QUEUE_LENGTH recorded next
    // already counts this command.
    const Outcome outcome = guarded([&] { queue_.emplace_back(command); });
    return record(command, outcome);
}

int Interpreter::commit(bool keep_going) noexcept {
    std::vector<std::string> commands;
    // The swap empties the queue before anything runs. A failed commit therefore still drops all
    // queued commands, and QUEUE_LENGTH records 0.
    commands.swap(queue_);
    Outcome outcome;
    // Each command runs on the live state, and a failure does not stop the rest. Only the first
    // failure is reported: if commands 2 and 4 fail, the message says "queued command 2".
    if (keep_going) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const Outcome step = guarded([&] {
                CommandContext context{project_, variables_, resolver_};
                run_command(context, commands[i]);
            });
            if (!step.ok() && outcome.ok())
                outcome = {step.status, "queued command " + std::to_string(i + 1) + ": " + step.message};
        }
    } else {
        std::size_t failed = 0;
        outcome = guarded([&] {
            // The queue runs on copies that replace the originals only when all succeeded.
            Project project = project_;
            SystemVariables variables = variables_;
            CommandContext context{project, variables, resolver_};
            // `failed` stops at the index of the command that threw. If the third one throws, it
            // is 2, and the message names command 3. The copies are then dropped, so the live
            // state is unchanged.
            for (failed = 0; failed < commands.size(); ++failed)
                run_command(context, commands[failed]);
            project_ = std::move(project);
            variables_ = std::move(variables);
        });
        if (!outcome.ok())
            outcome.message = "queued command " + std::to_string(failed + 1) + ": " + outcome.message;
    }
    return record("commit", outcome);
}

int Interpreter::run_file(std::string_view file, std::string_view arguments) noexcept {
    const Outcome outcome = guarded([&] {
        CommandContext context{project_, variables_, resolver_};
        run_command_file(context, file, split_arguments(arguments));
    });
    return record(file, outcome);
}

// A code of 0 for module or word leaves that part out, and blank text adds nothing. An unknown
// code is recorded together with the part of the line built so far.
int Interpreter::generate(int command, int module, int word, std::string_view text, bool execute_now) noexcept {
    std::string line;
    const Outcome outcome = guarded([&] {
        const std::string_view main = command_keyword(command);
        if (main.empty())
            throw ModelError(Status::UnknownKeywordCode, "command code " + std::to_string(command));
        line = main;
        if (module != 0) {
            const std::string_view name = module_keyword(command, module);
            if (name.empty())
                throw ModelError(Status::UnknownKeywordCode,
                                 "module code " + std::to_string(module) + " of " + std::string(main));
            line += " " + std::string(name);
        }
        if (word != 0) {
            const AttributeInfo *attr = attribute_by_index(word);
            if (!attr)
                throw ModelError(Status::UnknownKeywordCode, "attribute index " + std::to_string(word));
            line += " " + std::string(attr->keyword);
        }
        if (!trim(text).empty())
            line += " " + std::string(trim(text));
    });
    if (!outcome.ok())
        return record(line, outcome);
    // The built line is recorded a second time, by execute or enqueue.
    return execute_now ? execute(line) : enqueue(line);
}

// Four system variables are set for every call, with LAST_COMMAND cut to 256 characters. The
// returned value is the status as an integer.
int Interpreter::record(std::string_view command, const Outcome &outcome) noexcept {
    try {
        variables_.set_system("LAST_STATUS", std::to_string(static_cast<int>(outcome.status)));
        variables_.set_system("LAST_ERROR", outcome.message);
        variables_.set_system("LAST_COMMAND", std::string(command.substr(0, kept_command_length)));
        variables_.set_system("QUEUE_LENGTH", std::to_string(queue_.size()));
    } catch (...) {
        // Out of memory while recording: the status still reaches the caller.
    }
    return static_cast<int>(outcome.status);
}

} // namespace pyqul::model
