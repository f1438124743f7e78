#pragma once

// A small test runner for the Windows console program: tests register themselves, each
// passes when none of its checks failed, and the last line of the output is the summary
// "N passed, M failed".

#include "platform/file_ops.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace arvesto::wintest {

using TestFunction = void (*)();

bool add_test(const char* name, TestFunction function);
// Records a failed check of the test that runs.
void fail(const char* file, int line, const std::string& text);
// A line of explanation under the test that runs, such as a check this system cannot make.
void note(const std::string& text);

std::string utf8(std::wstring_view text);

std::string to_text(const std::string& value);
std::string to_text(const char* value);
std::string to_text(const std::wstring& value);
std::string to_text(const std::u16string& value);
std::string to_text(const std::filesystem::path& value);
std::string to_text(bool value);
std::string to_text(std::int64_t value);
std::string to_text(std::uint64_t value);
std::string to_text(int value);
std::string to_text(unsigned long value);
std::string to_text(platform::EntryType value);
std::string to_text(platform::Publish value);

template <typename Actual, typename Expected>
bool check_equal(const char* file, int line, const char* expression, const Actual& actual,
                 const Expected& expected) {
    if (actual == expected) return true;
    fail(file, line,
         std::string(expression) + ": got " + to_text(actual) + ", expected " + to_text(expected));
    return false;
}

}  // namespace arvesto::wintest

#define WIN_TEST(name)                                                                           \
    static void name();                                                                          \
    [[maybe_unused]] static const bool name##_added = ::arvesto::wintest::add_test(#name, name); \
    static void name()

#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) ::arvesto::wintest::fail(__FILE__, __LINE__, #condition); \
    } while (false)

#define CHECK_EQ(actual, expected) \
    ::arvesto::wintest::check_equal(__FILE__, __LINE__, #actual, (actual), (expected))

// Ends the test at once when the condition fails: what follows depends on it.
#define REQUIRE(condition)                                            \
    do {                                                              \
        if (!(condition)) {                                           \
            ::arvesto::wintest::fail(__FILE__, __LINE__, #condition); \
            return;                                                   \
        }                                                             \
    } while (false)
