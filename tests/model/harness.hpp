// harness.hpp - a tiny test harness: TEST_CASE registers a case, CHECK and REQUIRE record failures.
#pragma once

#include <sstream>
#include <string>
#include <type_traits>

namespace harness {

using TestFunction = void (*)();

// Registers a test case at static initialisation.
struct Registrar {
    Registrar(const char *name, TestFunction function);
};

// Records a failed check of the running case.
void record_failure(const char *file, int line, const std::string &what);

// Thrown by REQUIRE to end the running case after a failure it cannot go on from.
struct Abort {};

// Text of a value for failure messages, when it can be streamed.
template <class T> std::string show(const T &value) {
    if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (requires(std::ostream &os) { os << value; }) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        return "(value)";
    }
}

} // namespace harness

#define HARNESS_JOIN2(a, b) a##b
#define HARNESS_JOIN(a, b) HARNESS_JOIN2(a, b)

#define TEST_CASE(name)                                                                                            \
    static void name();                                                                                            \
    static const ::harness::Registrar HARNESS_JOIN(registrar_, name)(#name, name);                                 \
    static void name()

#define CHECK(expr)                                                                                                \
    do {                                                                                                           \
        if (!(expr))                                                                                               \
            ::harness::record_failure(__FILE__, __LINE__, "CHECK(" #expr ")");                                     \
    } while (false)

#define CHECK_EQ(actual, expected)                                                                                 \
    do {                                                                                                           \
        /* copies, so that a reference into a temporary cannot dangle */                                          \
        const auto harness_a = (actual);                                                                           \
        const auto harness_e = (expected);                                                                         \
        if (!(harness_a == harness_e))                                                                             \
            ::harness::record_failure(__FILE__, __LINE__,                                                          \
                                      "CHECK_EQ(" #actual ", " #expected "): got " + ::harness::show(harness_a) +  \
                                          ", expected " + ::harness::show(harness_e));                             \
    } while (false)

#define REQUIRE(expr)                                                                                              \
    do {                                                                                                           \
        if (!(expr)) {                                                                                             \
            ::harness::record_failure(__FILE__, __LINE__, "REQUIRE(" #expr ")");                                   \
            throw ::harness::Abort{};                                                                              \
        }                                                                                                          \
    } while (false)
