// sysvars.hpp - the engine's named system variables (LAST_ERROR, VERSION, WORKDIR, ...).
#pragma once

#include "model/project.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pyqul::model {

// Version text of this engine's model, the value of VERSION.
inline constexpr std::string_view model_version = "pyqul stand-in engine 1.0";

// Named text values. Names are case-insensitive and kept in upper case. Reserved names
// (VERSION, WORKDIR, LAST_STATUS, LAST_ERROR, LAST_COMMAND, NETWORK_FILE, QUEUE_LENGTH and
// the derived NODE_COUNT, LINK_COUNT, FLOW_UNITS, REFDATE, TITLE) are set by the engine
// only; scripts set other names with the VAR command.
class SystemVariables {
public:
    SystemVariables();

    // The value of a variable, derived ones computed from `project`; nothing when unknown.
    std::optional<std::string> get(std::string_view name, const Project &project) const;

    // Sets a variable from the engine side, reserved names included.
    void set_system(std::string_view name, std::string value);

    // Sets a user variable. Throws ReservedVariable for a reserved name and
    // BadIdentifier for a name that is not 1 to 24 letters, digits or '_'.
    void set_user(std::string_view name, std::string value);

    bool operator==(const SystemVariables &) const = default;

private:
    std::map<std::string, std::string> values_;
};

} // namespace pyqul::model
