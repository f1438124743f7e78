#include "platform/lock_file.h"

#include "platform/win_errors.h"

#include <windows.h>

#include <string>

namespace arvesto::platform {
namespace {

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
