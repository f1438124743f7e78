#include "platform/lock_file.h"

#include <windows.h>

#include <string>

namespace arvesto::platform {
namespace {

std::string utf8_from_wide(const std::wstring& text) {
    if (text.empty()) return {};
    const int wide_length = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, result.data(), length, nullptr,
                        nullptr);
    return result;
}

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length > 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    for (wchar_t& c : text) {
        if (c == L'\r' || c == L'\n') c = L' ';
    }
    while (!text.empty() && (text.back() == L' ' || text.back() == L'.')) text.pop_back();
    if (text.empty()) return "Unknown error " + std::to_string(code);
    return utf8_from_wide(text);
}

FsError last_error_for(const NativePath& path) {
    const DWORD code = GetLastError();
    return FsError{static_cast<int>(code), system_message(code), path};
}

bool write_whole(HANDLE handle, std::string_view content) {
    std::size_t written = 0;
    while (written < content.size()) {
        DWORD got = 0;
        if (!WriteFile(handle, content.data() + written,
                       static_cast<DWORD>(content.size() - written), &got, nullptr) ||
            got == 0) {
            return false;
        }
        written += got;
    }
    return true;
}

}  // namespace

std::string host_name() {
    DWORD size = 0;
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) return {};
    name.resize(size);
    return utf8_from_wide(name);
}

std::int64_t current_process_id() {
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

bool process_alive(std::int64_t pid) {
    if (pid <= 0 || pid > static_cast<std::int64_t>(MAXDWORD)) return false;
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
}

Created create_exclusive(const NativePath& path, std::string_view content, FsError& error) {
    // DELETE access lets a content that could not be written take the file with it.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return Created::exists;
        error = last_error_for(path);
        return Created::failed;
    }
    if (!write_whole(handle, content) || !FlushFileBuffers(handle)) {
        error = last_error_for(path);
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
        CloseHandle(handle);
        return Created::failed;
    }
    CloseHandle(handle);
    return Created::created;
}

bool rewrite_in_place(const NativePath& path, std::string_view content, FsError& error) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error_for(path);
        return false;
    }
    const bool written = write_whole(handle, content) && SetEndOfFile(handle);
    if (!written) error = last_error_for(path);
    CloseHandle(handle);
    return written;
}

}  // namespace arvesto::platform
