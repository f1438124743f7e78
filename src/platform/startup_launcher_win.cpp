#include "platform/data_folder.h"
#include "platform/startup_launcher.h"

#include <windows.h>

#include <string>

namespace arvesto::platform {
namespace {

// The program's path as the script's code page spells it, or nullopt when a character has no
// exact form there. cmd reads a script in the console's OEM code page, not the ANSI one: "é"
// written in ANSI would name another file. No best-fit mapping either: "ș" silently turned
// into "s" would name a program that does not exist.
std::optional<std::string> in_script_code_page(const std::wstring& text) {
    if (text.empty()) return std::string();
    const UINT code_page = GetOEMCP();
    // UTF-8 takes neither flag nor used-default answer, and represents every valid text.
    const bool utf8 = code_page == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* used_default_answer = utf8 ? nullptr : &used_default;
    const int wide_length = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(code_page, flags, text.data(), wide_length, nullptr, 0,
                                           nullptr, used_default_answer);
    if (length <= 0 || used_default) return std::nullopt;
    std::string result(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(code_page, flags, text.data(), wide_length, result.data(), length,
                            nullptr, used_default_answer) != length ||
        used_default) {
        return std::nullopt;
    }
    return result;
}

// cmd expands "%" in a script even inside double quotes; "%%" stands for one "%".
std::wstring with_percent_doubled(const std::wstring& text) {
    std::wstring result;
    for (const wchar_t c : text) {
        result += c;
        if (c == L'%') result += L'%';
    }
    return result;
}

}  // namespace

std::filesystem::path startup_folder() {
    const std::filesystem::path parent = data_folder_parent();
    if (parent.empty()) return {};
    return parent / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" / L"Startup";
}

std::filesystem::path launcher_name() {
    return L"Arvesto.bat";
}

std::optional<std::string> launcher_bytes(const std::filesystem::path& program,
                                          std::int64_t delay_seconds) {
    const std::optional<std::string> quoted_program =
        in_script_code_page(with_percent_doubled(program.native()));
    if (!quoted_program) return std::nullopt;
    return "@echo off\r\n"
           "timeout /t " +
           std::to_string(delay_seconds) +
           " /nobreak >nul\r\n"
           "start \"\" \"" +
           *quoted_program + "\"\r\n";
}

std::filesystem::path running_executable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A path cut short fills the whole buffer.
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

bool replace_file(const std::filesystem::path& target, std::string_view bytes) {
    // The temporary must not end in ".bat": one left by a crash would run at log-on.
    const std::wstring temporary = target.native() + L".tmp";
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool complete =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(handle);
    const bool closed = CloseHandle(handle) != 0;
    if (complete && closed &&
        MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileW(temporary.c_str());
    return false;
}

bool remove_file(const std::filesystem::path& target) {
    if (DeleteFileW(target.c_str())) return true;
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

}  // namespace arvesto::platform
