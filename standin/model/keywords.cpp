// keywords.cpp - the keyword tables of main commands and their modules.
#include "model/keywords.hpp"

#include "model/settings.hpp"
#include "model/text.hpp"
#include "model/times.hpp"

#include <array>

namespace pyqul::model {

namespace {

// Main command keywords, in code order (code i + 1 is entry i).
constexpr std::array<std::string_view, 21> command_words{
    "LOAD",    "SAVE",  "NEW",    "TITLE",   "ADD",     "REMOVE", "SET",  "SELECT", "CODE", "DEMAND", "ZONE",
    "MEASURE", "PATTERN", "CURVE", "CONTROL", "RULE", "TIME",   "OPTION", "REFDATE", "VAR", "RUN",
};

// REMOVE modules beyond the element types, in code order from RemoveModule::Control.
constexpr std::array<std::string_view, 8> remove_words{"CONTROL", "RULE",  "SELECTION", "ZONE",
                                                       "PATTERN", "CURVE", "CODE",      "MEASURE"};

// Keyword of an element type code, limited to the codes a command accepts.
std::string_view element_module(int module, int lowest) noexcept {
    // Codes below `lowest` give an empty keyword. ADD passes the Tank code, so codes under it name
    // no ADD module, while SET, SELECT, MEASURE and REMOVE accept every code from 1 up.
    if (module < lowest)
        return {};
    // A code that names no element type also yields the empty keyword.
    const auto type = element_type_from_code(module);
    return type ? element_type_keyword(*type) : std::string_view();
}

// Entry `module` (1-based) of a keyword list.
std::string_view listed(const std::vector<std::string_view> &words, int module) noexcept {
    // Module 0 (none) and codes past the list's end give the empty keyword. Module 1 is entry 0.
    if (module < 1 || static_cast<std::size_t>(module) > words.size())
        return {};
    return words[static_cast<std::size_t>(module - 1)];
}

} // namespace

// Code 5 reads entry 4, "ADD", which matches Command::Add = 5. Codes 0, negative or above 21 give
// the empty keyword.
std::string_view command_keyword(int code) noexcept {
    if (code < 1 || static_cast<std::size_t>(code) > command_words.size())
        return {};
    return command_words[static_cast<std::size_t>(code - 1)];
}

// The search is linear and ignores case, and entry i maps to code i + 1. For example, "add" is
// found at index 4 and gives Command::Add (5).
std::optional<Command> find_command(std::string_view keyword) noexcept {
    for (std::size_t i = 0; i < command_words.size(); ++i)
        if (iequals(command_words[i], keyword))
            return static_cast<Command>(i + 1);
    return std::nullopt;
}

std::string_view module_keyword(int command, int module) noexcept {
    // Any int is cast here. A code that matches no listed case, such as LOAD, falls to default and
    // gets the empty keyword.
    switch (static_cast<Command>(command)) {
    case Command::Add: return element_module(module, static_cast<int>(ElementType::Tank));
    case Command::Set:
    case Command::Select:
    case Command::Measure: return element_module(module, 1);
    case Command::Remove: {
        // Code 20 maps to index 0 ("CONTROL") and code 27 to index 7 ("MEASURE"). Codes below 20
        // or above 27 fall back to the element type keywords.
        const int extra = module - static_cast<int>(RemoveModule::Control);
        if (extra >= 0 && static_cast<std::size_t>(extra) < remove_words.size())
            return remove_words[static_cast<std::size_t>(extra)];
        return element_module(module, 1);
    }
    // TIME and OPTION modules are 1-based indexes into the settings' keyword lists.
    case Command::Time: return listed(time_keywords(), module);
    case Command::Option: return listed(option_keywords(), module);
    default: return {};
    }
}

std::optional<int> find_remove_module(std::string_view keyword) noexcept {
    // Element type keywords are tried before the extra words, so such a keyword returns its type
    // code and not a code from 20 up.
    if (const auto type = element_type_from_keyword(keyword))
        return static_cast<int>(*type);
    for (std::size_t i = 0; i < remove_words.size(); ++i)
        if (iequals(remove_words[i], keyword))
            return static_cast<int>(RemoveModule::Control) + static_cast<int>(i);
    return std::nullopt;
}

} // namespace pyqul::model
