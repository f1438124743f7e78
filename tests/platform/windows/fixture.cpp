/*
 * Gives tests real folders, files, timestamps, junctions and environment values by calling Win32
 * directly. The helpers that take a Path pass it through long_form, so it must be absolute and use
 * backslashes. Win32 errors come back as false, nullopt or an empty result, which the calling test
 * has to check. TempFolder and EnvironmentOverride undo their work in their destructors, so the
 * order in which a test declares them decides the order in which things are restored.
 */
#include "fixture.h"

#include <winioctl.h>

#include <cstddef>
#include <cstring>

namespace arvesto::wintest {
namespace {

// The reparse data of a junction, as FSCTL_SET_REPARSE_POINT takes it (the layout of
// REPARSE_DATA_BUFFER's MountPointReparseBuffer, which the user-mode headers leave out).
struct MountPointReparseData {
    DWORD tag;
    // Counts the bytes after `reserved`, so the first eight bytes of the structure are left out.
    WORD data_length;
    WORD reserved;
    // Offsets and lengths are in bytes. Offsets start at `names`, and lengths leave out the
    // closing null.
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
    WCHAR names[1];
};

// Empties the folder depth first, since RemoveDirectoryW takes only an empty one. Expects a path
// already in long form, because child paths are built by plain concatenation. Errors are passed
// over, so a file still held open stays behind together with the folders above it.
void remove_tree(const std::wstring& folder) {
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // Following "." or ".." would recurse into the same folder or climb out of it. In a
            // do-while, continue still runs FindNextFileW, so the loop moves on.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = folder + L"\\" + name;
            const DWORD attributes = data.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                // DeleteFileW refuses a read-only file, so the attributes are reset first.
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(child.c_str());
            } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                // Takes away the link itself; recursing here would delete the contents of the
                // folder it leads to.
                RemoveDirectoryW(child.c_str());
            } else {
                remove_tree(child);
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

// The prefix turns off path normalisation: "/" is not turned into a backslash, and "." and ".."
// are not resolved.
std::wstring long_form(const Path& absolute) {
    return L"\\\\?\\" + absolute.native();
}

// Builds names from the process id and a counter that the instances share. Process 4120 first
// tries "arvesto-platform-4120-1" and, if an earlier run left that behind, goes on to "-2".
TempFolder::TempFolder() {
    static unsigned counter = 0;
    wchar_t base[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    const Path root = Path(std::wstring(base, length));
    for (;;) {
        path_ = root / (L"arvesto-platform-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++counter));
        if (CreateDirectoryW(long_form(path_).c_str(), nullptr)) break;
        // Only a taken name is worth another try. Any other error would repeat for each number, so
        // the loop ends with an empty path_, which tells the destructor that there is nothing to
        // remove.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            path_.clear();
            break;
        }
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty()) remove_tree(long_form(path_));
}

// Makes one level only and fails when the folder exists; make_junction relies on that to avoid
// converting a folder it did not make.
bool make_folder(const Path& folder) {
    return CreateDirectoryW(long_form(folder).c_str(), nullptr) != 0;
}

// CREATE_NEW makes this fail rather than overwrite an existing file. Comparing `written` with the
// full size also turns a short write into false.
bool write_file(const Path& file, const std::string& content) {
    const HANDLE handle = CreateFileW(long_form(file).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(handle);
    return ok && written == content.size();
}

// An empty file gives an empty string; nullopt means that opening or reading failed. Sharing only
// reads, the open fails while another handle has the file open for writing.
std::optional<std::string> read_file(const Path& file) {
    const HANDLE handle = CreateFileW(long_form(file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string content;
    char buffer[64 * 1024];
    DWORD got = 0;
    bool ok = true;
    // A successful read of zero bytes marks the end of the file. `ok` is assigned inside the
    // condition so that an error can be told from that end after the loop.
    while ((ok = ReadFile(handle, buffer, sizeof(buffer), &got, nullptr) != 0) && got > 0)
        content.append(buffer, got);
    CloseHandle(handle);
    if (!ok) return std::nullopt;
    return content;
}

std::optional<FileTimes> file_times(const Path& file) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(long_form(file).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return FileTimes{data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime};
}

bool set_file_times(const Path& file, const FileTimes& times) {
    // Asks for attribute access only, as the content is not touched. Opening a folder would need
    // FILE_FLAG_BACKUP_SEMANTICS, so this serves files.
    const HANDLE handle = CreateFileW(long_form(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = SetFileTime(handle, &times.creation, &times.access, &times.write);
    CloseHandle(handle);
    return ok != 0;
}

// The parts are taken as UTC and must form a real date; milliseconds stay zero.
FILETIME filetime_of(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME system{};
    system.wYear = static_cast<WORD>(year);
    system.wMonth = static_cast<WORD>(month);
    system.wDay = static_cast<WORD>(day);
    system.wHour = static_cast<WORD>(hour);
    system.wMinute = static_cast<WORD>(minute);
    system.wSecond = static_cast<WORD>(second);
    FILETIME time{};
    SystemTimeToFileTime(&system, &time);
    return time;
}

// Joins the halves into one count of 100-nanosecond steps: high 1 and low 5 give 4294967301. The
// cast comes before the shift because a 32-bit value cannot be shifted by 32.
std::uint64_t ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::vector<std::wstring> system_listing(const Path& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    // FindExInfoBasic skips the short 8.3 names, which are not used here. A folder that cannot be
    // listed gives the same empty result as one without entries.
    const HANDLE find = FindFirstFileExW((long_form(folder) + L"\\*").c_str(), FindExInfoBasic,
                                         &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Makes an empty folder, then attaches the reparse data that turns it into a junction. If a later
// step fails, the folder is removed again, so a false answer leaves no half-made link.
bool make_junction(const Path& link, const Path& target) {
    if (!make_folder(link)) return false;
    const HANDLE handle =
        CreateFileW(long_form(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(long_form(link).c_str());
        return false;
    }
    // Substitute name "\??\<target>" and print name "<target>", each followed by a null.
    const std::wstring substitute = L"\\??\\" + target.native();
    const std::wstring& print = target.native();
    // For the target "C:\a", the substitute name has 8 characters and the print name 4, so the
    // names take (8 + 1 + 4 + 1) * 2 = 28 bytes. With 16 bytes before them the buffer holds 44,
    // data_length is 36, and the print name starts at offset 18.
    const std::size_t names_bytes = (substitute.size() + 1 + print.size() + 1) * sizeof(WCHAR);
    std::vector<unsigned char> buffer(offsetof(MountPointReparseData, names) + names_bytes);
    auto* data = reinterpret_cast<MountPointReparseData*>(buffer.data());
    data->tag = IO_REPARSE_TAG_MOUNT_POINT;
    data->data_length =
        static_cast<WORD>(buffer.size() - offsetof(MountPointReparseData, substitute_offset));
    data->substitute_offset = 0;
    data->substitute_length = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    data->print_offset = static_cast<WORD>((substitute.size() + 1) * sizeof(WCHAR));
    data->print_length = static_cast<WORD>(print.size() * sizeof(WCHAR));
    std::memcpy(data->names, substitute.c_str(), (substitute.size() + 1) * sizeof(WCHAR));
    std::memcpy(data->names + substitute.size() + 1, print.c_str(),
                (print.size() + 1) * sizeof(WCHAR));
    DWORD returned = 0;
    const BOOL made =
        DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    if (!made) RemoveDirectoryW(long_form(link).c_str());
    return made != 0;
}

EnvironmentOverride::EnvironmentOverride(const wchar_t* name,
                                         const std::optional<std::wstring>& value)
    : name_(name) {
    // With no buffer the call returns the size including the null, and the second call returns the
    // length without it: "abc" gives 4, then 3. A variable that exists but is empty gives 1, so it
    // is saved as an empty string and not taken for a missing one.
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length > 0) {
        std::wstring saved(length, L'\0');
        saved.resize(GetEnvironmentVariableW(name, saved.data(), length));
        saved_ = saved;
    }
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

EnvironmentOverride::~EnvironmentOverride() {
    // A null value removes the variable again when it did not exist before.
    SetEnvironmentVariableW(name_.c_str(), saved_ ? saved_->c_str() : nullptr);
}

}  // namespace arvesto::wintest
