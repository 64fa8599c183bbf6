// status.cpp - the one message table of the engine's status codes.
#include "core/status.hpp"

#include <new>

namespace pyqul::standin {

namespace {

// Pairs one engine status with its message; the table below is searched by the integer value of
// `status`, so entry order does not matter.
struct StatusText {
    Status status;
    const char *message;
};

// Holds one entry for each Status enumerator, including Ok. A status added to the enum without a
// line here makes status_message return nullptr for it. Disconnected (806) is listed after
// LinkInvalid (807), which a linear search does not mind.
constexpr StatusText messages[] = {
    {Status::Ok, "no error"},
    {Status::FolderNotFound, "folder not found; working folder unchanged"},
    {Status::DensityTooFew, "density table needs at least one value"},
    {Status::DensityNotFinite, "density table holds a value that is not a finite number"},
    {Status::DensityNotIncreasing, "density table temperatures are not strictly increasing"},
    {Status::DensityNotPositive, "density table holds a density that is not positive"},
    {Status::EntryIdEmpty, "head-loss entry identifier is empty"},
    {Status::EntryIdTooLong, "head-loss entry identifier is longer than 18 characters"},
    {Status::HeadLossNotFinite, "head-loss value is not a finite number"},
    {Status::UnknownEntry, "head-loss entry not found"},
    {Status::ElementIdEmpty, "element identifier is empty"},
    {Status::ElementIdTooLong, "element identifier is longer than 48 characters"},
    {Status::FittingCountBelowOne, "fitting count is below 1"},
    {Status::AlreadyAttached, "head-loss entry already attached to this element"},
    {Status::NotAttached, "head-loss entry not attached to this element"},
    {Status::PumpCurveInvalid, "pump head curve is not a valid pump curve"},
    {Status::PumpCurveMissing, "pump has neither a head curve nor a power"},
    {Status::CurveInvalid, "tank volume curve or valve head-loss curve is missing or empty"},
    {Status::SolverFailure, "hydraulic solver failure: the equations cannot be solved"},
    {Status::Unbalanced, "system unbalanced: no convergence within the trials, simulation halted"},
    {Status::LinkInvalid, "pipe or valve with a length, diameter or roughness that is not positive"},
    {Status::Disconnected, "network disconnected: junctions with demand cut off from every source"},
    {Status::NoResults, "no simulation results"},
    {Status::StepOutOfRange, "result step position out of range"},
    {Status::NoShearLaw, "no shear stress law for this pipe's head-loss formula and roughness"},
    {Status::OutOfMemory, "not enough memory"},
    {Status::InternalError, "internal engine error"},
    {Status::NullArgument, "an argument address is null"},
};

} // namespace

// Scans the whole table and compares integer values. Only the engine's own codes are listed, so a
// code from the network model's status set finds no message here.
const char *status_message(int code) noexcept {
    for (const StatusText &entry : messages)
        if (static_cast<int>(entry.status) == code)
            return entry.message;
    // Reached for any integer no entry carries, for example 600 or a negative number.
    return nullptr;
}

Status exception_status() noexcept {
    // Rethrows the exception being handled. Outside a catch block there is none, and a bare throw
    // then calls std::terminate.
    try {
        throw;
    } catch (const std::bad_alloc &) {
        // A failed allocation anywhere in the call maps to 901.
        return Status::OutOfMemory;
    } catch (...) {
        // Any other exception, a ModelError included, maps to 902.
        return Status::InternalError;
    }
}

} // namespace pyqul::standin
