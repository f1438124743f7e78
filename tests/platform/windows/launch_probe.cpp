// A stand-in program for the launcher tests: it appends one line to the file named by
// ARVESTO_PROBE_LOG, its own full path followed by each of its arguments, "|" between them,
// in UTF-8. Copied as timeout.exe it stands in for the command that Wine lacks; copied under
// another name it is the program the launcher starts.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int wide = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, result.data(), length, nullptr, nullptr);
    return result;
}

}  // namespace

int main() {
    wchar_t log_path[MAX_PATH];
    if (GetEnvironmentVariableW(L"ARVESTO_PROBE_LOG", log_path, MAX_PATH) == 0) return 2;
    wchar_t self[MAX_PATH];
    const DWORD self_length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line(self, self_length);
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments != nullptr && i < count; ++i)
        line += L"|" + std::wstring(arguments[i]);
    LocalFree(arguments);
    const std::string bytes = utf8(line) + "\n";
    const HANDLE log = CreateFileW(log_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(log);
    return ok ? 0 : 4;
}
