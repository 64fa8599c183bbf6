// failure.hpp - why a simulation could not run or complete, with the element concerned.
#pragma once

#include <stdexcept>
#include <string>

namespace pyqul::solver {

enum class FailureKind {
    BadPumpCurve,   // a head curve that gives no valid pump
    NoPumpCurve,    // a pump with neither head curve nor power
    BadCurve,       // a volume or head-loss curve that is missing or unusable
    BadLink,        // a pipe or valve whose size or roughness is not positive
    IllConditioned, // the system of equations could not be solved at a node
};

// A failure of the simulation; the message names the element.
class Failure : public std::runtime_error {
public:
    Failure(FailureKind kind, const std::string &detail) : std::runtime_error(detail), kind_(kind) {}
    FailureKind kind() const noexcept { return kind_; }

private:
    FailureKind kind_;
};

} // namespace pyqul::solver
