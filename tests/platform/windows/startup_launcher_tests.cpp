#include "fixture.h"
#include "platform/startup_launcher.h"
#include "platform/startup_manager.h"
#include "runner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using arvesto::StartupManager;
using namespace arvesto::platform;
using namespace arvesto::wintest;

namespace {

const std::string head_300 = "@echo off\r\ntimeout /t 300 /nobreak >nul\r\n";

// "é" in the OEM code pages of Western and Central European systems; its ANSI byte is 0xE9.
std::optional<std::string> oem_e_acute() {
    switch (GetOEMCP()) {
        case 437:
        case 850:
        case 852:
        case 858:
            return std::string("\x82");
        default:
            return std::nullopt;
    }
}

Path startup_under(const Path& appdata) {
    return appdata / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" / L"Startup";
}

bool make_folders(const Path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error;
}

Path own_folder() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return Path(std::wstring(self, length)).parent_path();
}

bool copy_to(const Path& source, const Path& target) {
    return CopyFileW(source.c_str(), target.c_str(), TRUE) != 0;
}

// Runs the script through cmd with `environment_extra` added to its environment, and waits
// for cmd to end.
bool run_cmd(const std::wstring& script, const Path& folder,
             const std::vector<std::pair<std::wstring, std::wstring>>& environment_extra) {
    std::vector<std::unique_ptr<EnvironmentOverride>> overrides;
    for (const auto& [name, value] : environment_extra)
        overrides.push_back(std::make_unique<EnvironmentOverride>(name.c_str(), value));
    std::wstring command = L"cmd.exe /c \"" + script + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                       folder.c_str(), &startup, &process) != 0;
    overrides.clear();
    if (!started) return false;
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
}

}  // namespace

WIN_TEST(launcher_bytes_are_the_three_lines) {
    struct Case {
        const wchar_t* program;
        std::int64_t seconds;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {L"C:\\Program Files\\Arvesto\\arvesto.exe", 300,
         head_300 + "start \"\" \"C:\\Program Files\\Arvesto\\arvesto.exe\"\r\n"},
        {L"C:\\Arvesto\\arvesto.exe", 0,
         "@echo off\r\ntimeout /t 0 /nobreak >nul\r\nstart \"\" \"C:\\Arvesto\\arvesto.exe\"\r\n"},
        // cmd would expand "%PATH%" and drop a lone "%".
        {L"C:\\100% sigur\\%PATH%\\arvesto.exe", 300,
         head_300 + "start \"\" \"C:\\100%% sigur\\%%PATH%%\\arvesto.exe\"\r\n"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> bytes = launcher_bytes(c.program, c.seconds);
        REQUIRE(bytes);
        CHECK_EQ(*bytes, c.expected);
    }
}

WIN_TEST(launcher_is_written_in_the_oem_code_page) {
    const std::optional<std::string> e_acute = oem_e_acute();
    if (!e_acute) {
        note("OEM code page " + std::to_string(GetOEMCP()) + " has no known byte for e acute");
        return;
    }
    const std::optional<std::string> bytes = launcher_bytes(L"C:\\Users\\Andr\u00e9\\a.exe", 300);
    REQUIRE(bytes);
    CHECK_EQ(*bytes, head_300 + "start \"\" \"C:\\Users\\Andr" + *e_acute + "\\a.exe\"\r\n");
}

// "Ș" has no form in the OEM code pages of Europe; the best fit "S" would start nothing.
WIN_TEST(launcher_refuses_a_character_the_code_page_lacks) {
    if (GetOEMCP() == CP_UTF8) {
        note("the OEM code page is UTF-8, which holds every character");
        return;
    }
    CHECK(!launcher_bytes(L"C:\\Users\\\u0218tefan\\arvesto.exe", 300));
    CHECK(!launcher_bytes(L"C:\\\u4e2d\\arvesto.exe", 300));
}

WIN_TEST(startup_manager_writes_and_removes_the_launcher) {
    const TempFolder appdata;
    const EnvironmentOverride set(L"APPDATA", appdata.path().native());
    const Path folder = startup_under(appdata.path());
    CHECK_EQ(StartupManager::get_startup_path(), folder);
    CHECK_EQ(StartupManager::get_shortcut_path(), folder / L"Arvesto.bat");

    // The Startup folder is the system's: a missing one is not made.
    CHECK(!StartupManager::enable_startup(5));
    CHECK(GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES);
    CHECK(!StartupManager::is_startup_enabled());
    CHECK(StartupManager::disable_startup());

    REQUIRE(make_folders(folder));
    CHECK(StartupManager::disable_startup());
    CHECK(StartupManager::enable_startup(5));
    CHECK(StartupManager::is_startup_enabled());
    wchar_t self[MAX_PATH];
    const std::wstring program(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    const std::string start_line = "start \"\" \"" + utf8(program) + "\"\r\n";
    CHECK_EQ(read_file(folder / L"Arvesto.bat").value_or(""), head_300 + start_line);

    // Twice: one file holding the last delay, no temporary beside it.
    CHECK(StartupManager::enable_startup(0));
    CHECK_EQ(read_file(folder / L"Arvesto.bat").value_or(""),
             "@echo off\r\ntimeout /t 0 /nobreak >nul\r\n" + start_line);
    CHECK_EQ(system_listing(folder).size(), std::size_t{1});

    CHECK(StartupManager::disable_startup());
    CHECK(!StartupManager::is_startup_enabled());
    CHECK(StartupManager::disable_startup());
    CHECK(system_listing(folder).empty());
}

WIN_TEST(startup_manager_failures_answer_false) {
    const TempFolder appdata;
    const EnvironmentOverride set(L"APPDATA", appdata.path().native());
    const Path folder = startup_under(appdata.path());
    // A folder in the launcher's place can be neither replaced nor removed; it still counts.
    REQUIRE(make_folders(folder / L"Arvesto.bat"));
    CHECK(!StartupManager::enable_startup(5));
    CHECK(!StartupManager::disable_startup());
    CHECK(StartupManager::is_startup_enabled());
    CHECK_EQ(system_listing(folder).size(), std::size_t{1});
    // Seconds beyond the whole numbers.
    RemoveDirectoryW((folder / L"Arvesto.bat").c_str());
    CHECK(!StartupManager::enable_startup(INT64_MAX / 30));
    CHECK(!StartupManager::is_startup_enabled());
}

// The script as Windows runs it at log-on: cmd waits through `timeout` (a stand-in of ours,
// since Wine has none) and starts the program at a path with a blank, "%" and "é".
WIN_TEST(launcher_script_starts_the_program_through_cmd) {
    const Path probe = own_folder() / L"arvesto-launch-probe.exe";
    const TempFolder root;
    const Path bin = root / L"bin";
    const Path program_folder = root / (oem_e_acute() ? L"Program 100% \u00e9" : L"Program 100%");
    REQUIRE(make_folder(bin) && make_folder(program_folder));
    REQUIRE(copy_to(probe, bin / L"timeout.exe"));
    const Path program = program_folder / L"arvesto.exe";
    REQUIRE(copy_to(probe, program));

    const std::optional<std::string> bytes = launcher_bytes(program, 300);
    REQUIRE(bytes);
    const Path script = root / L"Arvesto.bat";
    REQUIRE(write_file(script, *bytes));

    const Path log = root / L"probe.log";
    wchar_t path[32768];
    const DWORD path_length = GetEnvironmentVariableW(L"PATH", path, 32768);
    REQUIRE(run_cmd(script.native(), root.path(),
                    {{L"ARVESTO_PROBE_LOG", log.native()},
                     {L"PATH", bin.native() + L";" + std::wstring(path, path_length)}}));

    // `start` does not wait for the program: give it a few seconds to write its line.
    const std::string expected = utf8((bin / L"timeout.exe").native()) + "|/t|300|/nobreak\n" +
                                 utf8(program.native()) + "\n";
    std::string got;
    for (int i = 0; i < 100 && got != expected; ++i) {
        Sleep(100);
        got = read_file(log).value_or("");
    }
    CHECK_EQ(got, expected);
}
