#include "fixture.h"
#include "platform/lock_file.h"
#include "runner.h"

#include <windows.h>

using namespace arvesto::platform;
using namespace arvesto::wintest;

// The lock's file is made only where none is, and rewritten in place, shorter too.
WIN_TEST(lock_file_created_exclusively_and_rewritten) {
    const TempFolder temp;
    const Path lock = temp / L".arvesto-lock";
    FsError error;
    CHECK(create_exclusive(lock, "first holder", error) == Created::created);
    CHECK(create_exclusive(lock, "second holder", error) == Created::exists);
    CHECK_EQ(read_file(lock).value_or(""), std::string("first holder"));
    REQUIRE(rewrite_in_place(lock, "heartbeat", error));
    CHECK_EQ(read_file(lock).value_or(""), std::string("heartbeat"));
    CHECK(create_exclusive(temp / L"lipsa" / L".arvesto-lock", "x", error) == Created::failed);
    CHECK_EQ(static_cast<DWORD>(error.code), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    CHECK(!rewrite_in_place(temp / L"niciunul", "x", error));
}

// This process is alive, one that has ended is not; the computer has a name.
WIN_TEST(processes_alive_and_the_computer_s_name) {
    CHECK(process_alive(current_process_id()));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    wchar_t command[] = L"cmd.exe /c exit 0";
    REQUIRE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, 30000);
    const auto ended = static_cast<std::int64_t>(process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CHECK(!process_alive(ended));
    CHECK(!process_alive(0));
    CHECK(!host_name().empty());
}
