// system_values.hpp - system variables, units, the reference date and saving, as the engine calls answer them.
#pragma once

#include "core/engine.hpp"
#include "model/attributes.hpp"
#include "model/status.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pyqul::standin {

// The value of system variable `name` (any case): WORKDIR is the engine's working folder,
// every other name is looked up in the model's variables. Nothing for an unknown name.
std::optional<std::string> system_variable(Engine &engine, std::string_view name);

// The unit of attribute `attr` (keyword or long name) in the unit system of the model's flow
// units; nothing for an unknown attribute.
std::optional<model::Unit> attribute_unit(const model::Project &project, std::string_view attr) noexcept;

// The model's reference date as "yyyy-mm-dd hh:mm:ss", empty when it has none.
std::string reference_date_text(const model::Project &project);

// Save formats, named by the version text of fSaveFile (any case, blanks around ignored):
// "" or "NATIVE" for this engine's network file with its own sections, "EPANET" for a file
// that EPANET reads, without them.
inline constexpr std::string_view native_format = "NATIVE";
inline constexpr std::string_view epanet_format = "EPANET";

// Writes the model to `file` (relative names in the working folder) in the format `version`
// names, and records the file in NETWORK_FILE. UnknownKeyword for another version text,
// FileUnwritable for an empty name or a file that cannot be written; nothing is written then.
// The status and its message go to LAST_STATUS and LAST_ERROR.
model::Status save_model(Engine &engine, std::string_view file, std::string_view version) noexcept;

} // namespace pyqul::standin
