// harness.cpp - the test runner: lists cases, runs one or all, and prints their failures.
#include "harness.hpp"

#include <cstring>
#include <exception>
#include <iostream>
#include <vector>

namespace harness {

namespace {

struct Case {
    const char *name;
    TestFunction function;
};

std::vector<Case> &cases() {
    static std::vector<Case> all;
    return all;
}

int failures_of_current = 0;

// Runs one case and prints its failures; true when it passed.
bool run(const Case &test) {
    failures_of_current = 0;
    try {
        test.function();
    } catch (const Abort &) {
        // REQUIRE already recorded why.
    } catch (const std::exception &error) {
        record_failure(test.name, 0, std::string("unexpected exception: ") + error.what());
    } catch (...) {
        record_failure(test.name, 0, "unexpected exception");
    }
    std::cout << (failures_of_current == 0 ? "PASS " : "FAIL ") << test.name << "\n";
    return failures_of_current == 0;
}

} // namespace

Registrar::Registrar(const char *name, TestFunction function) { cases().push_back({name, function}); }

void record_failure(const char *file, int line, const std::string &what) {
    ++failures_of_current;
    std::cout << file << ":" << line << ": " << what << "\n";
}

} // namespace harness

// Usage: model_tests --list | model_tests [case...]; no case runs them all.
int main(int argc, char **argv) {
    using harness::cases;
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto &test : cases())
            std::cout << test.name << "\n";
        return 0;
    }
    int passed = 0;
    int failed = 0;
    for (const auto &test : cases()) {
        bool chosen = argc == 1;
        for (int i = 1; i < argc; ++i)
            chosen = chosen || std::strcmp(argv[i], test.name) == 0;
        if (chosen)
            (harness::run(test) ? passed : failed) += 1;
    }
    if (passed + failed == 0) {
        std::cout << "no test case matched\n";
        return 2;
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
