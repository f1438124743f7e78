#include "runner.h"

#include "platform/win_errors.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace arvesto::wintest {
namespace {

struct Test {
    const char* name;
    TestFunction function;
};

// A local static is built on first use. Registrations come from initialisers in other source
// files, whose order is not fixed, so a plain global could be used before it is constructed.
std::vector<Test>& tests() {
    static std::vector<Test> all;
    return all;
}

std::vector<std::string> current_failures;
std::vector<std::string> current_notes;

}  // namespace

// The result has no meaning of its own; it gives WIN_TEST a value to initialise a static with,
// which is what makes the call happen before main.
bool add_test(const char* name, TestFunction function) {
    tests().push_back(Test{name, function});
    return true;
}

void fail(const char* file, int line, const std::string& text) {
    const std::string where = std::filesystem::path(file).filename().string();
    current_failures.push_back(where + ":" + std::to_string(line) + ": " + text);
}

void note(const std::string& text) {
    current_notes.push_back(text);
}

std::string utf8(std::wstring_view text) {
    return arvesto::platform::utf8_from_wide(text);
}

std::string to_text(const std::string& value) {
    return '"' + value + '"';
}
// Without this overload a string literal would convert to bool and print as "true".
std::string to_text(const char* value) {
    return to_text(std::string(value));
}
std::string to_text(const std::wstring& value) {
    return to_text(utf8(value));
}
std::string to_text(const std::u16string& value) {
    // wchar_t has 16 bits on Windows, so copying unit by unit keeps surrogate pairs whole.
    return to_text(std::wstring(value.begin(), value.end()));
}
std::string to_text(const std::filesystem::path& value) {
    return to_text(value.native());
}
std::string to_text(bool value) {
    return value ? "true" : "false";
}
std::string to_text(std::int64_t value) {
    return std::to_string(value);
}
std::string to_text(std::uint64_t value) {
    return std::to_string(value);
}
std::string to_text(int value) {
    return std::to_string(value);
}
// DWORD is unsigned long, a type apart from the other integer overloads; without this one the call
// would be ambiguous.
std::string to_text(unsigned long value) {
    return std::to_string(value);
}

std::string to_text(platform::EntryType value) {
    switch (value) {
        case platform::EntryType::file:
            return "file";
        case platform::EntryType::directory:
            return "directory";
        case platform::EntryType::symlink_to_directory:
            return "symlink_to_directory";
        case platform::EntryType::other:
            return "other";
    }
    // Reached only by a value outside the enumerators listed above.
    return "?";
}

std::string to_text(platform::Publish value) {
    switch (value) {
        case platform::Publish::done:
            return "done";
        case platform::Publish::name_taken:
            return "name_taken";
        case platform::Publish::failed:
            return "failed";
    }
    return "?";
}

}  // namespace arvesto::wintest

// Runs every test, or those whose name holds the first argument.
int main(int argc, char** argv) {
    using namespace arvesto::wintest;
    // Line ends as written, so that the summary is the last line exactly.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string filter = argc > 1 ? argv[1] : "";
    int passed = 0;
    int failed = 0;
    for (const Test& test : tests()) {
        // The filter is a case-sensitive substring; an empty one selects each test.
        if (!filter.empty() && std::string(test.name).find(filter) == std::string::npos) continue;
        current_failures.clear();
        current_notes.clear();
        // An exception becomes a failure of this test, and the loop goes on with the next.
        try {
            test.function();
        } catch (const std::exception& e) {
            current_failures.push_back(std::string("exception: ") + e.what());
        } catch (...) {
            current_failures.push_back("unknown exception");
        }
        const bool ok = current_failures.empty();
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", test.name);
        for (const std::string& line : current_failures) std::printf("    %s\n", line.c_str());
        for (const std::string& line : current_notes) std::printf("    note: %s\n", line.c_str());
        ++(ok ? passed : failed);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    // The exit code follows failures alone, so a filter that matches no test prints "0 passed, 0
    // failed" and returns 0.
    return failed == 0 ? 0 : 1;
}
