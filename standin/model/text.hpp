// text.hpp - tokens, numbers and identifiers shared by the file reader, writer and commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pyqul::model {

// Longest element identifier, and longest demand code, zone or table item.
inline constexpr std::size_t max_id_length = 48;
inline constexpr std::size_t max_code_length = 18;

// Text with leading and trailing blanks (spaces, tabs, CR, LF) removed.
std::string_view trim(std::string_view text) noexcept;

// ASCII case-insensitive equality; keywords of files and commands use it.
bool iequals(std::string_view a, std::string_view b) noexcept;

// True when `word` begins with `prefix` (any case): how EPANET's reader matches keywords.
bool starts_with_keyword(std::string_view word, std::string_view prefix) noexcept;

// ASCII upper-case copy.
std::string upper(std::string_view text);

// The text before the first ';' that is outside double quotes; `comment`, when
// given, receives the trimmed text after it.
std::string_view strip_comment(std::string_view line, std::string *comment = nullptr);

// Splits a line into blank-separated tokens; a double-quoted token may hold blanks.
// Throws ModelError(Syntax) for an unterminated quote.
std::vector<std::string> tokenize(std::string_view line);

// Writes a token back so that tokenize() reads it unchanged (quoted when needed).
std::string quote_if_needed(std::string_view token);

// A finite number spelled by the whole token, or nothing (NaN and infinities are refused).
std::optional<double> parse_number(std::string_view token) noexcept;

// A whole number in the 32-bit range spelled by the whole token, or nothing.
std::optional<int> parse_int(std::string_view token) noexcept;

// The shortest text that parse_number() reads back as exactly `value`.
std::string format_number(double value);

// Parses `token` as a finite number or throws ModelError(BadNumber) naming `what`.
double require_number(std::string_view token, std::string_view what);

// Checks an element identifier (1 to 48 characters, no blanks, quotes, ';' or control
// characters, not starting with '[') and returns it; throws ModelError(IdTooLong or BadIdentifier).
const std::string &require_id(const std::string &token);

// Checks a short name (demand code, zone, table item: 1 to 18 characters) and returns it.
const std::string &require_code(const std::string &token);

// Tokens from position `first` on, joined by single blanks.
std::string join(const std::vector<std::string> &tokens, std::size_t first);

} // namespace pyqul::model
