#include "platform/installer_file.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <system_error>

namespace arvesto::platform {
namespace {

// ERROR_ELEVATION_REQUIRED, which MinGW-w64's headers lack.
constexpr DWORD ELEVATION_REQUIRED = 740;

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

std::string error_text(DWORD code) {
    // System messages can end in a full stop and a line break; cutting these lets the number
    // follow on the same line, as in "Access is denied (5)".
    std::string text = std::system_category().message(static_cast<int>(code));
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text + " (" + std::to_string(code) + ")";
}

std::wstring quoted(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

// The shell's start with the elevation prompt, for an installer that asks for administrator
// rights: CreateProcessW cannot start it.
bool start_elevated(const std::wstring& program, std::string& reason) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOASYNC makes the call finish its work before it returns, as the caller releases the file
    // straight afterwards. NOCLOSEPROCESS hands back a process handle, which is then ours to
    // close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        reason = error_text(GetLastError());
        return false;
    }
    // The shell can succeed without giving a process handle.
    if (info.hProcess != nullptr) CloseHandle(info.hProcess);
    return true;
}

}  // namespace

InstallerFile::~InstallerFile() {
    close();
}

bool InstallerFile::open(const std::filesystem::path& path, std::string& reason) {
    // Releases a file held from an earlier call, whose handle would otherwise leak when native is
    // overwritten.
    close();
    // Others may read it (the loader, the signature check) but neither write, rename nor
    // delete it while it is held.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = error_text(GetLastError()) + ": " + path.string();
        return false;
    }
    // The handle was opened on a reparse point itself, not on its target, so a symbolic link shows
    // its own attribute here and is refused.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(handle);
        reason = "not a regular file: " + path.string();
        return false;
    }
    // Set only after every check has passed, so a failed open leaves native at -1.
    file_path = path;
    native = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

void InstallerFile::close() {
    // Safe to repeat, as native is reset below. file_path stays, and start_installer() still reads
    // it after closing.
    if (native != -1) CloseHandle(as_handle(native));
    native = -1;
}

bool InstallerFile::read_all(const std::function<void(const char*, std::size_t)>& sink,
                             std::string& reason) const {
    if (native == -1) {
        reason = "the installer is not open";
        return false;
    }
    char block[65536];
    ULONGLONG offset = 0;
    for (;;) {
        // Read at an offset of our own: the handle's position is nobody's business here.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xffffffffULL);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(as_handle(native), block, sizeof(block), &got, &at)) {
            const DWORD code = GetLastError();
            if (code == ERROR_HANDLE_EOF) return true;
            reason = error_text(code) + ": " + file_path.string();
            return false;
        }
        if (got == 0) return true;
        sink(block, got);
        offset += got;
    }
}

bool read_installer_version(const InstallerFile& file, std::optional<std::string>& version,
                            std::string& reason) {
    version.reset();
    const std::wstring path = file.path().wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::string info(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_size = 0;
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data()) ||
        !VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size) ||
        fixed == nullptr || fixed_size < sizeof(VS_FIXEDFILEINFO)) {
        reason = "the installer carries no version: " + file.path().string();
        return false;
    }
    version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
              std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
              std::to_string(LOWORD(fixed->dwFileVersionLS));
    return true;
}

bool start_installer(InstallerFile& file, std::string& reason) {
    if (file.handle() == -1) {
        reason = "the installer is not open";
        return false;
    }
    const std::wstring program = file.path().wstring();
    // CreateProcessW may write into its command line, so it needs a modifiable buffer; the quotes
    // keep a path with spaces in one piece.
    std::wstring command_line = quoted(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                                  CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process);
    if (started) {
        // Closing these handles does not end the new process.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        // Read before any other call can overwrite it.
        const DWORD code = GetLastError();
        if (code == ELEVATION_REQUIRED)
            started = start_elevated(program, reason);
        else
            reason = error_text(code);
    }
    file.close();
    if (!started) reason += ": " + file.path().string();
    return started;
}

}  // namespace arvesto::platform
