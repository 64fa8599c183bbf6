// status.hpp - status codes of the network model and their one message table.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pyqul::model {

// Every model operation reports one of these codes; 0 is success. The values are
// stable: the engine calls hand them to scripts unchanged (see docs/model.md).
enum class Status : int {
    Ok = 0,

    // Files (100s).
    FileNotFound = 101,
    FileUnreadable = 102,
    FileUnwritable = 103,

    // Network file and command syntax (200s).
    Syntax = 201,
    UnknownSection = 202,
    UnknownKeyword = 203,
    BadNumber = 204,
    MissingField = 205,
    ExtraField = 206,
    IdTooLong = 207,
    BadIdentifier = 208,
    DuplicateId = 209,
    BadValue = 210,
    BadTime = 211,
    BadDate = 212,
    CodeTooLong = 213,

    // References between model objects (300s).
    UnknownNode = 301,
    UnknownLink = 302,
    UnknownPattern = 303,
    UnknownCurve = 304,
    UnknownCode = 305,
    UnknownZone = 306,
    UnknownSelection = 307,
    UnknownControl = 308,
    UnknownRule = 309,
    UnknownTable = 310,
    UnknownSeries = 311,
    ElementInUse = 312,
    SameEndNodes = 313,

    // Element types and attributes (400s).
    UnknownElementType = 401,
    UnknownAttribute = 402,
    AttributeNotApplicable = 403,
    ReadOnlyAttribute = 404,
    AmbiguousDemand = 405,
    BadElementNumber = 406,

    // Command language (500s).
    UnknownCommand = 501,
    MissingArgument = 502,
    NestingTooDeep = 503,
    ReservedVariable = 504,
    UnknownKeywordCode = 505,

    // Engine resources (900s).
    OutOfMemory = 901,
    Internal = 902,
};

// The fixed message of a status code ("unknown status" for a value outside the table).
const char *status_message(Status status) noexcept;

// The fixed message of a status given as its integer value.
const char *status_message(int status) noexcept;

// A failure with its code and the detail that says where and why; thrown inside
// the model and caught at every public entry point, which returns the code.
class ModelError : public std::runtime_error {
public:
    ModelError(Status status, const std::string &detail);
    Status status() const noexcept { return status_; }

private:
    Status status_;
};

// The outcome of an operation that can fail with a detailed message.
struct Outcome {
    Status status = Status::Ok;
    std::string message; // empty on success, "<fixed message>: <detail>" otherwise

    bool ok() const noexcept { return status == Status::Ok; }
};

// Builds the outcome of a caught failure.
Outcome failure(const ModelError &error);

// Runs `body` and turns any exception it throws into an outcome, so that no C++
// exception leaves the model through a function that returns an Outcome.
template <class Body> Outcome guarded(Body &&body) noexcept {
    try {
        body();
        return {};
    } catch (const ModelError &error) {
        return failure(error);
    } catch (const std::bad_alloc &) {
        return {Status::OutOfMemory, status_message(Status::OutOfMemory)};
    } catch (const std::exception &error) {
        return {Status::Internal, std::string(status_message(Status::Internal)) + ": " + error.what()};
    } catch (...) {
        return {Status::Internal, status_message(Status::Internal)};
    }
}

} // namespace pyqul::model
