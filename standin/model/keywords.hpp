// keywords.hpp - the keyword dictionary of the command language, with the numeric codes of its words.
#pragma once

#include "model/element_types.hpp"

#include <optional>
#include <string_view>

namespace pyqul::model {

// Main command codes: the entries of the keyword dictionary (keyword(dict) answers them).
enum class Command : int {
    Load = 1,
    Save,
    New,
    Title,
    Add,
    Remove,
    Set,
    Select,
    Code,
    Demand,
    Zone,
    Measure,
    Pattern,
    Curve,
    Control,
    Rule,
    Time,
    Option,
    RefDate,
    Var,
    Run,
};

// Module codes of REMOVE beyond the element type codes 1 to 8.
enum class RemoveModule : int {
    Control = 20,
    Rule,
    Selection,
    Zone,
    Pattern,
    Curve,
    Code,
    Measure,
};

// Keyword of a main command code ("" when the code names no command).
std::string_view command_keyword(int code) noexcept;

// The main command of a keyword (any case).
std::optional<Command> find_command(std::string_view keyword) noexcept;

// Keyword of module `module` of main command `command` ("" when there is none):
// element types for ADD, REMOVE, SET, SELECT and MEASURE, the extra REMOVE modules,
// the [TIMES] keywords for TIME and the [OPTIONS] keywords for OPTION.
std::string_view module_keyword(int command, int module) noexcept;

// The REMOVE module of a keyword (an element type keyword or CONTROL, RULE, ...).
std::optional<int> find_remove_module(std::string_view keyword) noexcept;

} // namespace pyqul::model
