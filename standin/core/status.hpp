// status.hpp - status codes of the stand-in engine and their messages.
#pragma once

#include "model/status.hpp"

namespace pyqul::standin {

// Status returned by the engine calls; 0 is success. The hundreds group the codes by area:
// 6xx working folder, 7xx density table and singular head losses, 8xx simulation and results,
// 9xx the engine itself.
// The network model's own codes (model/status.hpp) use the other hundreds, so every code
// that reaches a script means one thing.
enum class Status : int {
    Ok = 0,
    FolderNotFound = 601,
    DensityTooFew = 701,
    DensityNotFinite = 702,
    DensityNotIncreasing = 703,
    DensityNotPositive = 704,
    EntryIdEmpty = 711,
    EntryIdTooLong = 712,
    HeadLossNotFinite = 713,
    UnknownEntry = 714,
    ElementIdEmpty = 715,
    ElementIdTooLong = 716,
    FittingCountBelowOne = 717,
    AlreadyAttached = 718,
    NotAttached = 719,
    PumpCurveInvalid = 801,
    PumpCurveMissing = 802,
    CurveInvalid = 803,
    SolverFailure = 804,
    Unbalanced = 805,
    Disconnected = 806,
    LinkInvalid = 807,
    NoResults = 811,
    StepOutOfRange = 812,
    NoShearLaw = 813,
    OutOfMemory = 901,
    InternalError = 902,
    NullArgument = 903,
};

// The message of `code`, or nullptr when no status has that code.
const char *status_message(int code) noexcept;

// The status that stands for the exception being handled; call it only inside a catch block.
Status exception_status() noexcept;

// The integer that the engine calls return for `status`, the engine's or the network model's.
constexpr int code(Status status) noexcept { return static_cast<int>(status); }
constexpr int code(model::Status status) noexcept { return static_cast<int>(status); }

} // namespace pyqul::standin
