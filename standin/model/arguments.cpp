// arguments.cpp - $n substitution in command files.
#include "model/arguments.hpp"

#include "model/status.hpp"
#include "model/text.hpp"

namespace pyqul::model {

namespace {

// Argument n (1-based), or MissingArgument naming how it was spelled.
std::string argument(const std::vector<std::string> &args, std::size_t n, std::string_view spelled) {
    // The n == 0 test keeps args[n - 1] from wrapping below zero; callers pass 1 to 9 from $n, or
    // at least 1 from ${n}. With two arguments, "$3" fails as "$3 but 2 argument(s) given".
    if (n == 0 || n > args.size())
        throw ModelError(Status::MissingArgument,
                         std::string(spelled) + " but " + std::to_string(args.size()) + " argument(s) given");
    return args[n - 1];
}

} // namespace

std::vector<std::string> split_arguments(std::string_view text) { return tokenize(text); }

std::string substitute_arguments(std::string_view line, const std::vector<std::string> &args,
                                 std::string_view file_name) {
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        // A '$' that ends the line is copied as plain text, like every other character.
        if (c != '$' || next == '\0') {
            out += c;
            ++i;
        } else if (next == '$') {
            out += '$';
            i += 2;
        } else if (next == '*') {
            out += join(args, 0);
            i += 2;
        } else if (next == '0') {
            out += file_name;
            i += 2;
        } else if (next >= '1' && next <= '9') {
            // Only one digit is read, so "$12" gives argument 1 followed by a literal 2, while
            // ${12} reaches argument twelve.
            out += argument(args, static_cast<std::size_t>(next - '0'), line.substr(i, 2));
            i += 2;
        } else if (next == '{') {
            const std::size_t close = line.find('}', i + 2);
            // The braces must close and hold a whole number of at least 1. The error quotes up to
            // 12 characters from the '$', or fewer near the line's end.
            const auto n = close == std::string_view::npos ? std::nullopt : parse_int(line.substr(i + 2, close - i - 2));
            if (!n || *n < 1)
                throw ModelError(Status::Syntax, "bad argument reference '" + std::string(line.substr(i, 12)) + "'");
            out += argument(args, static_cast<std::size_t>(*n), line.substr(i, close - i + 1));
            i = close + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace pyqul::model
