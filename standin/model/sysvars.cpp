// sysvars.cpp - stored and derived system variables.
#include "model/sysvars.hpp"

#include "model/status.hpp"
#include "model/text.hpp"

namespace pyqul::model {

namespace {

// Names only the engine sets: the stored ones first, then those derived from the model.
constexpr std::string_view reserved_names[] = {"VERSION",    "WORKDIR",    "LAST_STATUS", "LAST_ERROR",
                                               "LAST_COMMAND", "NETWORK_FILE", "QUEUE_LENGTH", "NODE_COUNT",
                                               "LINK_COUNT", "FLOW_UNITS", "REFDATE",     "TITLE"};

// True for a name only the engine sets.
bool reserved(std::string_view name) {
    // Compares without regard to case against each of the twelve names, so "version" and "Title"
    // are refused as well.
    for (std::string_view entry : reserved_names)
        if (iequals(entry, name))
            return true;
    return false;
}

// Values computed from the model at each read, so they are never stale.
std::optional<std::string> derived(const std::string &name, const Project &project) {
    // These are exact comparisons, so the caller must pass the trimmed, upper-cased key, as get()
    // does.
    if (name == "NODE_COUNT")
        return std::to_string(project.network.nodes().size());
    if (name == "LINK_COUNT")
        return std::to_string(project.network.links().size());
    if (name == "FLOW_UNITS")
        return std::string(flow_units_keyword(project.settings.flow_units()));
    // With no reference date set, the value is an empty string rather than nothing, so get() still
    // reports the variable as known.
    if (name == "REFDATE")
        return project.settings.reference_date ? format_date(*project.settings.reference_date) : std::string();
    // Only the first title line is returned, or an empty string when there are no title lines.
    if (name == "TITLE")
        return project.settings.title.empty() ? std::string() : project.settings.title.front();
    // Nothing here means the name is not derived, and get() falls back to the stored values.
    return std::nullopt;
}

} // namespace

// Seeds the seven stored reserved names so that get() finds them before any set_system call. The
// five derived names are never stored here.
SystemVariables::SystemVariables() {
    values_["VERSION"] = std::string(model_version);
    values_["WORKDIR"] = "";
    values_["LAST_STATUS"] = "0";
    values_["LAST_ERROR"] = "";
    values_["LAST_COMMAND"] = "";
    values_["NETWORK_FILE"] = "";
    values_["QUEUE_LENGTH"] = "0";
}

std::optional<std::string> SystemVariables::get(std::string_view name, const Project &project) const {
    const std::string key = upper(trim(name));
    // Derived names are checked first. A stored value under a derived name, for example from
    // set_system("NODE_COUNT", ...), is therefore shadowed and never returned.
    if (auto value = derived(key, project))
        return value;
    const auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void SystemVariables::set_system(std::string_view name, std::string value) {
    // No name check is made here. Trimming and upper-casing as get() does makes " last_error" and
    // "LAST_ERROR" the same key.
    values_[upper(trim(name))] = std::move(value);
}

void SystemVariables::set_user(std::string_view name, std::string value) {
    // The empty name fails here, and so does a name of 25 or more characters, before any character
    // is looked at.
    bool valid = !name.empty() && name.size() <= 24;
    for (char c : name)
        valid = valid && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!valid)
        throw ModelError(Status::BadIdentifier, "variable name '" + std::string(name.substr(0, 60)) + "'");
    // Every reserved name is itself a valid identifier, so it passes the check above and reaches
    // this test.
    if (reserved(name))
        throw ModelError(Status::ReservedVariable, upper(name));
    // The name is stored in upper case, so "Flow" and "FLOW" overwrite each other.
    values_[upper(name)] = std::move(value);
}

} // namespace pyqul::model
