// status.cpp - the message table of the model's status codes.
#include "model/status.hpp"

#include <array>

namespace pyqul::model {

namespace {

// Pairs a status code with its fixed message text; status_message scans an array of these pairs to
// turn a code into words.
struct StatusText {
    Status status;
    const char *text;
};

// The one message table: every status code appears here exactly once.
constexpr std::array status_texts{
    StatusText{Status::Ok, "success"},
    StatusText{Status::FileNotFound, "file not found"},
    StatusText{Status::FileUnreadable, "file cannot be read"},
    StatusText{Status::FileUnwritable, "file cannot be written"},
    StatusText{Status::Syntax, "syntax error"},
    StatusText{Status::UnknownSection, "unknown section"},
    StatusText{Status::UnknownKeyword, "unknown keyword"},
    StatusText{Status::BadNumber, "invalid number"},
    StatusText{Status::MissingField, "missing field"},
    StatusText{Status::ExtraField, "too many fields"},
    StatusText{Status::IdTooLong, "identifier too long"},
    StatusText{Status::BadIdentifier, "invalid identifier"},
    StatusText{Status::DuplicateId, "duplicate identifier"},
    StatusText{Status::BadValue, "value out of range"},
    StatusText{Status::BadTime, "invalid time"},
    StatusText{Status::BadDate, "invalid date"},
    StatusText{Status::CodeTooLong, "code or name too long"},
    StatusText{Status::UnknownNode, "unknown node"},
    StatusText{Status::UnknownLink, "unknown link"},
    StatusText{Status::UnknownPattern, "unknown pattern"},
    StatusText{Status::UnknownCurve, "unknown curve"},
    StatusText{Status::UnknownCode, "unknown demand code"},
    StatusText{Status::UnknownZone, "unknown zone"},
    StatusText{Status::UnknownSelection, "unknown selection"},
    StatusText{Status::UnknownControl, "unknown control"},
    StatusText{Status::UnknownRule, "unknown rule"},
    StatusText{Status::UnknownTable, "unknown table"},
    StatusText{Status::UnknownSeries, "unknown measured series"},
    StatusText{Status::ElementInUse, "element still in use"},
    StatusText{Status::SameEndNodes, "link joins a node to itself"},
    StatusText{Status::UnknownElementType, "unknown element type"},
    StatusText{Status::UnknownAttribute, "unknown attribute"},
    StatusText{Status::AttributeNotApplicable, "attribute does not apply to this element"},
    StatusText{Status::ReadOnlyAttribute, "attribute is read-only"},
    StatusText{Status::AmbiguousDemand, "node has several demands"},
    StatusText{Status::BadElementNumber, "element number out of range"},
    StatusText{Status::UnknownCommand, "unknown command"},
    StatusText{Status::MissingArgument, "missing command file argument"},
    StatusText{Status::NestingTooDeep, "command files nested too deeply"},
    StatusText{Status::ReservedVariable, "system variable is reserved"},
    StatusText{Status::UnknownKeywordCode, "unknown keyword code"},
    StatusText{Status::OutOfMemory, "out of memory"},
    StatusText{Status::Internal, "internal error"},
};

} // namespace

// Scans the table in order and returns the first matching entry's message. Each message is a
// string literal with static storage, so the caller may keep the pointer, and the result is never
// null.
const char *status_message(Status status) noexcept {
    for (const auto &entry : status_texts)
        if (entry.status == status)
            return entry.text;
    // Reached by a value outside the table, for example 150 passed through the int overload.
    return "unknown status";
}

// Casting any int to Status is valid because the enum's underlying type is fixed as int. An
// out-of-table value such as -1 therefore reaches the scan and gets "unknown status".
const char *status_message(int status) noexcept { return status_message(static_cast<Status>(status)); }

// The detail becomes the what() text, and the code is kept apart from it. This lets failure() put
// the fixed message first and the detail after it.
ModelError::ModelError(Status status, const std::string &detail)
    : std::runtime_error(detail), status_(status) {}

// Builds "<fixed message>: <detail>". For example, ModelError(Status::BadNumber, "elevation 'x1'")
// gives the outcome BadNumber with "invalid number: elevation 'x1'".
Outcome failure(const ModelError &error) {
    std::string message = status_message(error.status());
    // An empty detail leaves only the fixed message, so ModelError(Status::Internal, "") gives
    // "internal error" with no trailing colon.
    if (*error.what() != '\0')
        message.append(": ").append(error.what());
    return {error.status(), std::move(message)};
}

} // namespace pyqul::model
