// text.cpp - tokens, numbers and identifiers shared by the file reader, writer and commands.
#include "model/text.hpp"

#include "model/status.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace pyqul::model {

namespace {

// Tests the fixed ASCII blank set directly, so the result never depends on the locale or on the
// sign of char.
bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Only 'a' to 'z' change. Every other byte, including those of multi-byte UTF-8 characters, passes
// through unchanged.
char to_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A short excerpt of a token for messages, so that a huge token does not make a huge message.
std::string excerpt(std::string_view token) {
    // A longer token is cut to 60 characters and "..." is added, so a message holds at most 63
    // characters of it.
    constexpr std::size_t limit = 60;
    if (token.size() <= limit)
        return std::string(token);
    return std::string(token.substr(0, limit)) + "...";
}

} // namespace

// Returns a view into the caller's buffer, which must outlive it. An all-blank text gives an empty
// view.
std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool iequals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_upper(a[i]) != to_upper(b[i]))
            return false;
    return true;
}

// "DURATION" matches the prefix "DURA", but "DUR" does not because it is shorter. An empty prefix
// matches any word.
bool starts_with_keyword(std::string_view word, std::string_view prefix) noexcept {
    return word.size() >= prefix.size() && iequals(word.substr(0, prefix.size()), prefix);
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char &c : result)
        c = to_upper(c);
    return result;
}

// Each '"' flips the quoted state, so in `J1 "a;b" ; note` the first ';' is kept. The result is
// `J1 "a;b" ` (untrimmed), and the comment is "note".
std::string_view strip_comment(std::string_view line, std::string *comment) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted) {
            if (comment)
                *comment = std::string(trim(line.substr(i + 1)));
            return line.substr(0, i);
        }
    }
    // When there is no comment, the caller's string is cleared, so text from an earlier line does
    // not linger.
    if (comment)
        comment->clear();
    return line;
}

std::vector<std::string> tokenize(std::string_view line) {
    std::vector<std::string> tokens;
    tokens.reserve(8); // most lines of a network file hold fewer fields: one allocation per line
    std::size_t i = 0;
    while (i < line.size()) {
        if (is_blank(line[i])) {
            ++i;
            continue;
        }
        // A quote is special only at the start of a token. The bare text `ab"c` reads as one
        // token, and `""` gives an empty token.
        if (line[i] == '"') {
            // There is no escape, so a token can never contain a '"'.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos)
                throw ModelError(Status::Syntax, "unterminated quote");
            tokens.emplace_back(line.substr(i + 1, close - i - 1));
            // The closing quote need not be followed by a blank, so `"a"b` gives the two tokens a
            // and b.
            i = close + 1;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !is_blank(line[end]))
            ++end;
        tokens.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return tokens;
}

// An empty token is written as `""` so tokenize() yields an empty token instead of dropping it.
// Blanks or ';' also force quotes.
std::string quote_if_needed(std::string_view token) {
    bool needs = token.empty();
    for (char c : token)
        needs = needs || is_blank(c) || c == ';';
    if (!needs)
        return std::string(token);
    return "\"" + std::string(token) + "\"";
}

std::optional<double> parse_number(std::string_view token) noexcept {
    // from_chars refuses a leading '+', which files written by other tools contain.
    if (token.size() > 1 && token.front() == '+' && token[1] != '-')
        token.remove_prefix(1);
    double value = 0.0;
    const char *end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    // Checking ptr != end refuses trailing text such as "12abc". from_chars accepts "inf" and
    // "nan", so isfinite turns them away. "+-5" keeps its '+' and is refused.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The value is parsed as a double, so "3.0" and "1e3" give 3 and 1000, while "2.5" is refused
// because it is not whole.
std::optional<int> parse_int(std::string_view token) noexcept {
    const auto value = parse_number(token);
    if (!value || *value != std::floor(*value) || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::string format_number(double value) {
    std::array<char, 64> buffer{};
    // 64 bytes is more than the longest shortest round-trip form of any double.
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc())
        throw ModelError(Status::Internal, "number formatting failed");
    return std::string(buffer.data(), ptr);
}

double require_number(std::string_view token, std::string_view what) {
    const auto value = parse_number(token);
    if (!value)
        throw ModelError(Status::BadNumber, std::string(what) + " '" + excerpt(token) + "'");
    return *value;
}

// Length is checked before the characters, so an overlong token reports IdTooLong even if it is
// also malformed. Bytes of 0x80 and above pass because each character is compared as unsigned.
const std::string &require_id(const std::string &token) {
    if (token.size() > max_id_length)
        throw ModelError(Status::IdTooLong, "'" + excerpt(token) + "' has more than 48 characters");
    // A leading '[' would make the line of the identifier read as a section header.
    bool valid = !token.empty() && token.front() != '[';
    for (char c : token)
        valid = valid && static_cast<unsigned char>(c) > ' ' && c != '"' && c != ';' && c != 0x7f;
    if (!valid)
        throw ModelError(Status::BadIdentifier, "'" + excerpt(token) + "'");
    return token;
}

// Inner spaces are allowed, so "ZONE A" passes, but trimming must not change the length, so " A"
// fails. Tabs fail because they are below ' '. A malformed code reports BadIdentifier.
const std::string &require_code(const std::string &token) {
    if (token.size() > max_code_length)
        throw ModelError(Status::CodeTooLong, "'" + excerpt(token) + "' has more than 18 characters");
    bool valid = !trim(token).empty() && trim(token).size() == token.size() && token.front() != '[';
    for (char c : token)
        valid = valid && (static_cast<unsigned char>(c) >= ' ') && c != '"' && c != ';' && c != 0x7f;
    if (!valid)
        throw ModelError(Status::BadIdentifier, "'" + excerpt(token) + "'");
    return token;
}

// Leading empty tokens add no blank, but a later empty token does: {"a", "", "b"} gives "a  b". A
// `first` at or beyond the size gives an empty string.
std::string join(const std::vector<std::string> &tokens, std::size_t first) {
    std::string result;
    for (std::size_t i = first; i < tokens.size(); ++i) {
        if (!result.empty())
            result += ' ';
        result += tokens[i];
    }
    return result;
}

} // namespace pyqul::model
