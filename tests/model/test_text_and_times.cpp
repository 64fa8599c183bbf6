// test_text_and_times.cpp - numbers, tokens, time values, dates and argument substitution.
#include "harness.hpp"

#include "model/arguments.hpp"
#include "model/status.hpp"
#include "model/text.hpp"
#include "model/times.hpp"

#include <cmath>
#include <optional>
#include <vector>

using namespace pyqul::model;

namespace {

// The status a callable throws as ModelError, or Ok when it returns.
template <class Body> Status thrown_status(Body &&body) {
    // Only ModelError is caught. Any other exception leaves this helper and reaches the harness,
    // so a body that throws something else fails the case instead of reporting a status.
    try {
        body();
        return Status::Ok;
    } catch (const ModelError &error) {
        return error.status();
    }
}

} // namespace

TEST_CASE(numbers_accept_finite_values_only) {
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // The rejected inputs require parse_number to refuse non-finite text, results that overflow
    // (1e999), empty text, trailing characters, hex, a doubled sign and a comma decimal.
    const Case cases[] = {
        {"1.5", 1.5},   {"+2", 2.0},          {"-3e2", -300.0},     {"0", 0.0},          {"nan", std::nullopt},
        {"inf", std::nullopt}, {"-INF", std::nullopt}, {"1e999", std::nullopt}, {"", std::nullopt},
        {"1.5x", std::nullopt}, {"0x10", std::nullopt}, {"+-1", std::nullopt}, {"1,5", std::nullopt},
    };
    // Both sides map "no value" to -999. A rejected input therefore compares equal to an expected
    // nullopt, and no accepted case uses -999 as a real value.
    for (const auto &c : cases)
        CHECK_EQ(parse_number(c.text).value_or(-999.0), c.value.value_or(-999.0));
}

TEST_CASE(formatted_numbers_read_back_exactly) {
    // format_number must write enough digits for the parsed text to compare equal again, including
    // 1/3 and values near both ends of the double range.
    for (double value : {0.1, 1.0 / 3.0, -2.5e-300, 1e300, 123456789.123456789, -0.0})
        CHECK_EQ(parse_number(format_number(value)).value(), value);
    // A whole number is written without a decimal point or exponent, so 150.0 becomes "150".
    CHECK_EQ(format_number(150.0), std::string("150"));
}

TEST_CASE(tokens_group_quotes_and_comments_respect_them) {
    // Leading, trailing and doubled blanks and a tab all separate tokens. The result is ADD, a b,
    // c and an empty token from the bare pair of quotes.
    const auto tokens = tokenize("  ADD  \"a b\" c\t\"\" ");
    REQUIRE(tokens.size() == 4);
    CHECK_EQ(tokens[1], std::string("a b"));
    CHECK_EQ(tokens[3], std::string(""));
    std::string comment;
    // The ';' inside quotes does not start a comment. The code part keeps the blank before the
    // real ';', and the comment comes back without the ';' or its following blank.
    CHECK_EQ(std::string(strip_comment("CODE \"x;y\" ; the comment", &comment)), std::string("CODE \"x;y\" "));
    CHECK_EQ(comment, std::string("the comment"));
    CHECK_EQ(thrown_status([] { tokenize("a \"open"); }), Status::Syntax);
    // Text containing a blank gets quotes, so tokenize returns it as a single token.
    CHECK_EQ(tokenize(quote_if_needed("two words")).front(), std::string("two words"));
}

TEST_CASE(identifiers_and_codes_are_checked) {
    // The longest accepted identifier is 48 characters; 49 fails with IdTooLong rather than
    // BadIdentifier.
    CHECK_EQ(thrown_status([] { require_id(std::string(48, 'a')); }), Status::Ok);
    CHECK_EQ(thrown_status([] { require_id(std::string(49, 'a')); }), Status::IdTooLong);
    CHECK_EQ(thrown_status([] { require_id(""); }), Status::BadIdentifier);
    // An empty identifier and one holding a control byte are both BadIdentifier.
    CHECK_EQ(thrown_status([] { require_id("a\x01" "b"); }), Status::BadIdentifier);
    // Bytes above 0x7F, here a UTF-8 accented letter, are accepted.
    CHECK_EQ(thrown_status([] { require_id("caf\xC3\xA9"); }), Status::Ok);
    // Codes have a shorter limit than identifiers: 18 characters pass and 19 fail. A leading blank
    // is refused as BadIdentifier.
    CHECK_EQ(thrown_status([] { require_code(std::string(18, 'c')); }), Status::Ok);
    CHECK_EQ(thrown_status([] { require_code(std::string(19, 'c')); }), Status::CodeTooLong);
    CHECK_EQ(thrown_status([] { require_code(" lead"); }), Status::BadIdentifier);
}

TEST_CASE(durations_parse_in_every_documented_form) {
    struct Case {
        std::vector<std::string> tokens;
        std::int64_t seconds;
    };
    // A bare number counts hours (1.5 gives 5400). Colon forms are h:m and h:m:s. In 1:2:3:4 the
    // fourth field does not change the 3723 of 1:2:3. Minutes above 59 carry over: 1:61 gives 3600
    // + 61*60 = 7260. Unit words are case-insensitive.
    const Case good[] = {
        {{"1:30"}, 5400},        {{"1.5"}, 5400},           {{"90", "MIN"}, 5400},
        {{"2", "DAYS"}, 172800}, {{"1:30:15"}, 5415},      {{"3600", "SECONDS"}, 3600},
        {{"0"}, 0},              {{"1.5", "hours"}, 5400},  {{"1:2:3:4"}, 3723},
        {{"1:61"}, 7260},
    };
    for (const auto &c : good)
        CHECK_EQ(parse_duration(c.tokens), c.seconds);
    const std::vector<std::vector<std::string>> bad = {
        {"-1"}, {"abc"}, {"1", "FORTNIGHT"}, {"1e300"}, {}, {"1", "2", "3"}, {"nan"}};
    for (const auto &tokens : bad)
        CHECK_EQ(thrown_status([&] { parse_duration(tokens); }), Status::BadTime);
}

TEST_CASE(clock_times_follow_am_pm_rules) {
    struct Case {
        std::vector<std::string> tokens;
        std::int64_t seconds;
    };
    // 12 AM is midnight, and 12 PM is noon (43200). 6:30 PM is 18.5 h = 66600, and 12:30 AM is
    // 1800.
    const Case good[] = {{{"12", "AM"}, 0},         {{"12", "PM"}, 43200}, {{"6:30", "PM"}, 66600},
                         {{"6", "am"}, 21600},       {{"18:15"}, 65700},    {{"12:30", "AM"}, 1800},
                         {{"25:00"}, 3600}}; // a 24-hour time wraps past midnight, as in EPANET
    for (const auto &c : good)
        CHECK_EQ(parse_clocktime(c.tokens), c.seconds);
    // An hour above 12 with a suffix, or a suffix on its own, is refused.
    for (const auto &tokens : std::vector<std::vector<std::string>>{{"13", "PM"}, {"PM"}})
        CHECK_EQ(thrown_status([&] { parse_clocktime(tokens); }), Status::BadTime);
    // Formatted clock times must parse back to the same second, covering midnight, the last second
    // before noon, noon and the day's last second.
    for (std::int64_t seconds : {0LL, 1LL, 43199LL, 43200LL, 86399LL})
        CHECK_EQ(parse_clocktime(tokenize(format_clocktime(seconds))), seconds);
    // Durations must round-trip beyond a day, up to 999999999 s.
    for (std::int64_t seconds : {0LL, 59LL, 90061LL, 999999999LL})
        CHECK_EQ(parse_duration(tokenize(format_duration(seconds))), seconds);
}

TEST_CASE(dates_are_validated_with_leap_years) {
    // format_date writes the seconds even though the input gave only hours and minutes.
    const DateTime date = parse_date({"2024-02-29", "06:30"});
    CHECK_EQ(format_date(date), std::string("2024-02-29 06:30:00"));
    // 2000 is a leap year because it is divisible by 400. The list below refuses 2023 and the
    // century 1900.
    CHECK_EQ(parse_date({"2000-02-29"}).day, 29);
    // Also refused: month 13, fields not zero-padded, a time of 24:00 (clock times wrap instead),
    // no tokens, a '/' separator and a time that is not a number.
    const std::vector<std::vector<std::string>> bad = {{"2023-02-29"}, {"1900-02-29"}, {"2024-13-01"},
                                                       {"2024-1-1"},   {"2024-01-01", "24:00"}, {},
                                                       {"2024/01/01"}, {"2024-01-01", "x"}};
    for (const auto &tokens : bad)
        CHECK_EQ(thrown_status([&] { parse_date(tokens); }), Status::BadDate);
}

TEST_CASE(arguments_substitute_by_position) {
    // The quoted argument stays one entry and loses its quotes, giving 10 arguments.
    const std::vector<std::string> args = split_arguments("net.inp \"two words\" 3 4 5 6 7 8 9 ten");
    REQUIRE(args.size() == 10);
    struct Case {
        const char *line;
        const char *expected;
    };
    // $1..$9 take a single digit, so "$9" is the ninth argument while ${10} needs braces. $$
    // writes one '$' and a lone trailing '$' is kept. $0 is the name passed as the third argument.
    // '$' before a letter stays as written. $* joins every argument with single blanks.
    const Case cases[] = {
        {"LOAD $1", "LOAD net.inp"},
        {"TITLE \"$2\"", "TITLE \"two words\""},
        {"X ${10} $9", "X ten 9"},
        {"costs $$5 and $", "costs $5 and $"},
        {"file $0", "file run.cmd"},
        {"$a stays", "$a stays"},
        {"all $*", "all net.inp two words 3 4 5 6 7 8 9 ten"},
    };
    for (const auto &c : cases)
        CHECK_EQ(substitute_arguments(c.line, args, "run.cmd"), std::string(c.expected));
    // A position with no argument, including one past the tenth, is MissingArgument. Non-digits
    // inside braces are a Syntax error.
    CHECK_EQ(thrown_status([&] { substitute_arguments("$1", {}, "f"); }), Status::MissingArgument);
    CHECK_EQ(thrown_status([&] { substitute_arguments("${11}", args, "f"); }), Status::MissingArgument);
    CHECK_EQ(thrown_status([&] { substitute_arguments("${x}", args, "f"); }), Status::Syntax);
}
