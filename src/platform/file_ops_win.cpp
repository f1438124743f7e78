#include "platform/file_ops.h"

#include "platform/win_errors.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ratio>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace arvesto::platform {

namespace {

constexpr DWORD copy_buffer_size = 256 * 1024;
constexpr DWORD write_chunk = 1U << 30;
// Paths from this length on take the long form: a folder's path must leave room for an
// 8.3 name within MAX_PATH, so CreateDirectoryW stops short of it.
constexpr std::size_t long_path_from = MAX_PATH - 12;
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}
std::intptr_t as_value(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

bool starts_with(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The form of a path handed to the system. One whose full path is long takes the "\\?\"
// prefix ("\\?\UNC\" for a share), which lifts the MAX_PATH limit; the prefixed form is taken
// literally by the system, so it is made from the full path, in which "/" has become "\" and
// "." and ".." are resolved.
std::wstring system_path(const NativePath& path) {
    const std::wstring& text = path.native();
    if ((text.size() < long_path_from && path.is_absolute()) || starts_with(text, L"\\\\?\\") ||
        starts_with(text, L"\\\\.\\")) {
        return text;
    }
    std::wstring full(text.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(text.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return text;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.size() < long_path_from) return text;
    if (starts_with(full, L"\\\\?\\") || starts_with(full, L"\\\\.\\")) return full;
    if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Opens whatever the path leads to, links followed, for reading its attributes and times.
HANDLE open_for_attributes(const NativePath& path) {
    return CreateFileW(system_path(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The attributes of what a link leads to; INVALID_FILE_ATTRIBUTES when it leads nowhere.
DWORD target_attributes(const NativePath& path) {
    const HANDLE handle = open_for_attributes(path);
    if (handle == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    return known ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

// Reparse points that stand for another name: symbolic links, junctions and the like.
// Others (cloud placeholders, deduplicated files) hold their own data. A listing that names
// no tag, as Wine's for a Unix symbolic link, is taken for a link.
bool is_link_tag(DWORD tag) {
    return tag == 0 || IsReparseTagNameSurrogate(tag);
}

EntryType type_of(const NativePath& folder, const WIN32_FIND_DATAW& data) {
    const DWORD attributes = data.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && is_link_tag(data.dwReserved0)) {
        const DWORD target = target_attributes(folder / data.cFileName);
        if (target == INVALID_FILE_ATTRIBUTES) return EntryType::other;
        return (target & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryType::symlink_to_directory
                                                        : EntryType::file;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryType::other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryType::directory : EntryType::file;
}

bool is_dot_or_dot_dot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

std::int64_t ticks_of(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

std::int64_t ticks_of(const LARGE_INTEGER& time) {
    return static_cast<std::int64_t>(time.QuadPart);
}

FILETIME filetime_of(std::int64_t ticks) {
    const auto value = static_cast<std::uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFU), static_cast<DWORD>(value >> 32)};
}

bool read_times(HANDLE handle, FILETIME (&times)[3]) {
    return GetFileTime(handle, &times[0], &times[1], &times[2]) != 0;
}

bool apply_times(HANDLE handle, const FILETIME (&times)[3]) {
    return SetFileTime(handle, &times[0], &times[1], &times[2]) != 0;
}

bool read_times(const NativePath& path, FILETIME (&times)[3]) {
    const HANDLE handle = open_for_attributes(path);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool read = read_times(handle, times);
    const DWORD code = GetLastError();
    CloseHandle(handle);
    SetLastError(code);
    return read;
}

// Marks the open file for removal and closes it: the file removed is the one open here,
// whatever has the name meanwhile.
void remove_and_close(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
    CloseHandle(handle);
}

// Gives `temp` the name `final_path` unless something already has it, in any letter case.
Publish move_without_replacing(const NativePath& temp, const NativePath& final_path,
                               FsError& error) {
    if (MoveFileExW(system_path(temp).c_str(), system_path(final_path).c_str(),
                    MOVEFILE_WRITE_THROUGH)) {
        return Publish::done;
    }
    const DWORD code = GetLastError();
    DeleteFileW(system_path(temp).c_str());
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return Publish::name_taken;
    error = error_for(code, final_path);
    return Publish::failed;
}

class SourceFile {
public:
    explicit SourceFile(const NativePath& path)
        : handle_(CreateFileW(system_path(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
};

// Copies the source's content, `size` bytes as it had when opened: once they are read, the
// end is not asked for, since that read would be one more round trip on a share for every
// file. A source of size 0 is read until the system says it ends.
bool copy_content(HANDLE source_handle, const NativePath& source, std::uint64_t size,
                  StagedFile& target, FsError& error) {
    std::vector<char> buffer(copy_buffer_size);
    std::uint64_t copied = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source_handle, buffer.data(), copy_buffer_size, &got, nullptr)) {
            error = last_error_for(source);
            return false;
        }
        if (got == 0) return true;
        if (!target.write(buffer.data(), got, error)) return false;
        copied += got;
        if (size > 0 && copied >= size) return true;
    }
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
}

// Whether the file index of the volume's files stays theirs through a rename: not on the FAT
// family, where it is the entry's place in its folder. Asked once per volume.
bool file_index_lasts(HANDLE handle, DWORD volume) {
    static std::mutex lock;
    static std::map<DWORD, bool> lasts;
    const std::lock_guard held(lock);
    const auto known = lasts.find(volume);
    if (known != lasts.end()) return known->second;
    wchar_t system_name[MAX_PATH + 1] = {};
    bool answer = false;
    if (GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, system_name,
                                      MAX_PATH + 1)) {
        const std::wstring_view name(system_name);
        answer = name.find(L"FAT") == std::wstring_view::npos;
    }
    lasts.emplace(volume, answer);
    return answer;
}

std::optional<FileIdentity> lasting_identity(HANDLE handle,
                                             const BY_HANDLE_FILE_INFORMATION& info) {
    if (!file_index_lasts(handle, info.dwVolumeSerialNumber)) return std::nullopt;
    return identity_of(info);
}

}  // namespace

bool list_directory(const NativePath& folder, std::vector<DirEntry>& entries, FsError& error) {
    entries.clear();
    if (folder.empty()) {
        // The pattern would be a bare "*", which lists the current folder.
        error = error_for(ERROR_PATH_NOT_FOUND, folder);
        return false;
    }
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileExW(system_path(folder / L"*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A drive's root has no "." entry, so an empty one matches nothing.
        if (code == ERROR_FILE_NOT_FOUND && platform::is_directory(folder)) return true;
        error = error_for(code, folder);
        return false;
    }
    do {
        if (!is_dot_or_dot_dot(data.cFileName)) {
            entries.push_back(DirEntry{NativePath(data.cFileName), type_of(folder, data)});
        }
    } while (FindNextFileW(find, &data));
    const DWORD code = GetLastError();
    FindClose(find);
    if (code != ERROR_NO_MORE_FILES) {
        entries.clear();
        error = error_for(code, folder);
        return false;
    }
    return true;
}

bool no_folder_there(const FsError& error) {
    // ERROR_FILE_NOT_FOUND: list_directory answers it only where no folder is (an empty
    // drive's root is listed as empty); ERROR_DIRECTORY: a file has the name.
    const auto code = static_cast<DWORD>(error.code);
    return code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_DIRECTORY;
}

bool path_exists(const NativePath& path) {
    return !path.empty() &&
           GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<FileIdentity> identity_at(const NativePath& path) {
    if (path.empty()) return std::nullopt;
    // The link itself when the name is one, as lstat looks at it.
    const HANDLE handle = CreateFileW(
        system_path(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    std::optional<FileIdentity> identity;
    if (GetFileInformationByHandle(handle, &info)) identity = lasting_identity(handle, info);
    CloseHandle(handle);
    return identity;
}

bool is_directory(const NativePath& path) {
    if (path.empty()) return false;
    DWORD attributes = GetFileAttributesW(system_path(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        attributes = target_attributes(path);
    }
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool create_directories(const NativePath& folder, FsError& error, bool* made,
                        const NativePath* within) {
    if (made != nullptr) *made = false;
    if (folder.empty()) {
        error = error_for(ERROR_PATH_NOT_FOUND, folder);
        return false;
    }
    // Made first and looked at only when that fails: a missing folder costs one call. Parents
    // are looked at only when the folder's own creation finds one missing.
    const std::wstring path = system_path(folder);
    if (CreateDirectoryW(path.c_str(), nullptr)) {
        if (made != nullptr) *made = true;
        return true;
    }
    DWORD code = GetLastError();
    // ERROR_DIRECTORY: a file further up, which the parent's turn names.
    if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_DIRECTORY) {
        const NativePath parent = folder.parent_path();
        if (within != nullptr && parent == *within) {
            error = error_for(code, parent);
            return false;
        }
        if (!parent.empty() && parent != folder &&
            !create_directories(parent, error, nullptr, within)) {
            return false;
        }
        if (CreateDirectoryW(path.c_str(), nullptr)) {
            if (made != nullptr) *made = true;
            return true;
        }
        code = GetLastError();
    }
    // Whatever the creation said (ERROR_ALREADY_EXISTS, or ERROR_ACCESS_DENIED for a drive's
    // root), a folder there is fine: one made meanwhile by someone else too.
    if (platform::is_directory(folder)) return true;
    error = error_for(code, folder);  // ERROR_ALREADY_EXISTS: a file in the way
    return false;
}

std::optional<std::vector<char>> read_small_file(const NativePath& path, std::size_t limit) {
    if (path.empty()) return std::nullopt;
    const SourceFile input(path);
    LARGE_INTEGER size{};
    if (input.handle() == INVALID_HANDLE_VALUE || !GetFileSizeEx(input.handle(), &size) ||
        size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > limit) {
        return std::nullopt;
    }
    std::vector<char> content(static_cast<std::size_t>(size.QuadPart));
    std::size_t got = 0;
    while (got < content.size()) {
        const std::size_t rest = content.size() - got;
        const DWORD chunk = rest < write_chunk ? static_cast<DWORD>(rest) : write_chunk;
        DWORD read_now = 0;
        if (!ReadFile(input.handle(), content.data() + got, chunk, &read_now, nullptr) ||
            read_now == 0) {
            return std::nullopt;  // a failure, or the file became shorter meanwhile
        }
        got += read_now;
    }
    return content;
}

bool append_whole(const NativePath& path, const char* data, std::size_t size) {
    if (path.empty()) return false;
    const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, share_all, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    std::size_t written = 0;
    bool failed = false;
    while (written < size) {
        // Both offsets all ones: each write goes to the end of the file, wherever it is then.
        OVERLAPPED at_end{};
        at_end.Offset = 0xFFFFFFFF;
        at_end.OffsetHigh = 0xFFFFFFFF;
        const std::size_t rest = size - written;
        const DWORD chunk = rest < write_chunk ? static_cast<DWORD>(rest) : write_chunk;
        DWORD got = 0;
        if (!WriteFile(handle, data + written, chunk, &got, &at_end) || got == 0) {
            failed = true;
            break;
        }
        written += got;
    }
    // The file's end is asked for only when a part was written; this process is the file's
    // one writer.
    LARGE_INTEGER end{};
    if (failed && written > 0 && GetFileSizeEx(handle, &end)) {
        FILE_END_OF_FILE_INFO cut{};
        cut.EndOfFile.QuadPart = end.QuadPart - static_cast<LONGLONG>(written);
        SetFileInformationByHandle(handle, FileEndOfFileInfo, &cut, sizeof(cut));
    }
    CloseHandle(handle);
    return !failed;
}

bool flush_file(const NativePath& path, FsError& error) {
    const HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, share_all, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error_for(path);
        return false;
    }
    const bool flushed = FlushFileBuffers(handle) != 0;
    if (!flushed) error = last_error_for(path);
    CloseHandle(handle);
    return flushed;
}

Rotation rotate_file(const NativePath& path, std::uint64_t limit, const NativePath& rotated) {
    // Without delete sharing: a second rotation cannot open the file while this one holds it.
    const HANDLE handle =
        CreateFileW(system_path(path).c_str(), GENERIC_READ | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? Rotation::not_due : Rotation::failed;
    }
    Rotation result = Rotation::failed;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle, &size)) {
        if (static_cast<std::uint64_t>(size.QuadPart) < limit) {
            result = Rotation::not_due;
        } else {
            std::error_code unknown;
            const NativePath full = std::filesystem::absolute(rotated, unknown);
            const std::wstring target = system_path(unknown ? rotated : full);
            const std::size_t name_bytes = target.size() * sizeof(wchar_t);
            std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
            auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
            info->ReplaceIfExists = FALSE;
            info->RootDirectory = nullptr;
            info->FileNameLength = static_cast<DWORD>(name_bytes);
            std::copy(target.begin(), target.end(), info->FileName);
            if (SetFileInformationByHandle(handle, FileRenameInfo, info,
                                           static_cast<DWORD>(buffer.size()))) {
                result = Rotation::done;
            } else if (GetLastError() == ERROR_ALREADY_EXISTS ||
                       GetLastError() == ERROR_FILE_EXISTS) {
                result = Rotation::name_taken;
            }
        }
    }
    CloseHandle(handle);
    return result;
}

bool StagedFile::open(const NativePath& final_path, FsError& error) {
    discard();
    // A temporary name as final name would be its own temporary.
    if (!final_path.has_filename() || is_temporary_name(final_path.filename())) {
        error = error_for(ERROR_INVALID_NAME, final_path);
        return false;
    }
    const NativePath temp = final_path.parent_path() / temporary_name_for(final_path.filename());
    const std::wstring temp_text = system_path(temp);
    // DELETE access lets a discard remove exactly this file; no sharing keeps others off it.
    const auto create = [&temp_text] {
        return CreateFileW(temp_text.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE handle = create();
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
        DeleteFileW(temp_text.c_str())) {
        handle = create();
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error_for(final_path);
        return false;
    }
    final_path_ = final_path;
    temp_path_ = temp;
    handle_ = as_value(handle);
    return true;
}

bool StagedFile::write(const void* data, std::size_t size, FsError& error) {
    if (handle_ == -1) {
        error = error_for(ERROR_INVALID_HANDLE, final_path_);
        return false;
    }
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size < write_chunk ? static_cast<DWORD>(size) : write_chunk;
        DWORD written = 0;
        if (!WriteFile(as_handle(handle_), next, chunk, &written, nullptr)) {
            error = last_error_for(final_path_);
            return false;
        }
        next += written;
        size -= written;
    }
    return true;
}

Publish StagedFile::publish(const NativePath* times_from, FsError& error) {
    if (handle_ == -1) {
        error = error_for(ERROR_INVALID_HANDLE, final_path_);
        return Publish::failed;
    }
    const HANDLE handle = as_handle(std::exchange(handle_, -1));
    const NativePath temp = std::move(temp_path_);
    const NativePath final_path = std::move(final_path_);
    temp_path_.clear();
    final_path_.clear();

    // Times before the flush, so that one flush makes both data and times durable.
    DWORD code = ERROR_SUCCESS;
    NativePath failed_path = final_path;
    if (times_from != nullptr) {
        FILETIME times[3];
        if (!read_times(*times_from, times)) {
            code = GetLastError();
            failed_path = *times_from;
        } else if (!apply_times(handle, times)) {
            code = GetLastError();
        }
    }
    if (code == ERROR_SUCCESS && !FlushFileBuffers(handle)) code = GetLastError();
    if (code != ERROR_SUCCESS) {
        remove_and_close(handle);
        error = error_for(code, failed_path);
        return Publish::failed;
    }
    if (!CloseHandle(handle)) {
        error = last_error_for(final_path);
        DeleteFileW(system_path(temp).c_str());
        return Publish::failed;
    }
    return move_without_replacing(temp, final_path, error);
}

bool StagedFile::publish_replacing(FsError& error) {
    if (handle_ == -1) {
        error = error_for(ERROR_INVALID_HANDLE, final_path_);
        return false;
    }
    const HANDLE handle = as_handle(std::exchange(handle_, -1));
    const NativePath temp = std::move(temp_path_);
    const NativePath final_path = std::move(final_path_);
    temp_path_.clear();
    final_path_.clear();

    // A full disk may show only here, at the flush or the close: the old file stays then.
    if (!FlushFileBuffers(handle)) {
        error = last_error_for(final_path);
        remove_and_close(handle);
        return false;
    }
    if (!CloseHandle(handle)) {
        error = last_error_for(final_path);
        DeleteFileW(system_path(temp).c_str());
        return false;
    }
    if (!MoveFileExW(system_path(temp).c_str(), system_path(final_path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = last_error_for(final_path);
        DeleteFileW(system_path(temp).c_str());
        return false;
    }
    return true;
}

bool flush_renames(const NativePath&, FsError&) {
    return true;
}

Publish publish_folder(const NativePath& staging, const NativePath& final_path, FsError& error) {
    const std::wstring from = system_path(staging);
    const std::wstring to = system_path(final_path);
    // An empty folder of the name (made to mark the archive as begun) gives way first, since
    // a move never replaces a folder; one that holds anything keeps the name.
    if (!RemoveDirectoryW(to.c_str())) {
        const DWORD removal = GetLastError();
        if (removal == ERROR_DIR_NOT_EMPTY) return Publish::name_taken;
        if (removal == ERROR_DIRECTORY) {
            error = error_for(ERROR_ALREADY_EXISTS, final_path);  // a file has the name
            return Publish::failed;
        }
        if (removal != ERROR_FILE_NOT_FOUND && removal != ERROR_PATH_NOT_FOUND) {
            error = error_for(removal, final_path);
            return Publish::failed;
        }
    }
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return Publish::done;
    const DWORD code = GetLastError();
    // Something took the name meanwhile: it stays.
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return Publish::name_taken;
    error = error_for(code, final_path);
    return Publish::failed;
}

void StagedFile::discard() {
    if (handle_ != -1) remove_and_close(as_handle(std::exchange(handle_, -1)));
    temp_path_.clear();
    final_path_.clear();
}

bool stage_copy(const NativePath& source, const NativePath& final_path, StagedFile& target,
                FsError& error, Clock::time_point settled_before) {
    target.discard();
    HeldSource input;
    if (!input.open(source, settled_before, error)) return false;
    const HeldSource::Stamp& noted = input.noted();
    if (!target.open(final_path, error)) return false;
    if (!copy_content(as_handle(input.handle()), source, noted.size, target, error) ||
        !input.unchanged(error)) {
        target.discard();
        return false;
    }
    // The times as they were before the copy read the source and moved its access time.
    const FILETIME times[3] = {filetime_of(noted.created), filetime_of(noted.accessed),
                               filetime_of(noted.modified)};
    if (!apply_times(as_handle(target.handle_), times)) {
        error = last_error_for(final_path);
        target.discard();
        return false;
    }
    return true;
}

Publish copy_file_staged(const NativePath& source, const NativePath& final_path, FsError& error) {
    StagedFile target;
    if (!stage_copy(source, final_path, target, error)) return Publish::failed;
    return target.publish(nullptr, error);
}

// Windows flushes file by file, so a group's files stay open until published; the bound
// keeps the open handles few.
struct StagedGroup::State {
    std::vector<StagedFile> files;
    std::vector<NativePath> also_flushed;
    std::uint64_t bytes = 0;
};

namespace {

constexpr std::size_t group_files = 64;
constexpr std::uint64_t group_bytes = 64ULL * 1024 * 1024;

}  // namespace

StagedGroup::StagedGroup() = default;
StagedGroup::StagedGroup(StagedGroup&& other) noexcept = default;
StagedGroup& StagedGroup::operator=(StagedGroup&& other) noexcept = default;
StagedGroup::~StagedGroup() = default;

bool StagedGroup::add(StagedFile&& file, FsError& error, std::optional<FileIdentity>* identity) {
    if (file.handle_ == -1) {
        error = error_for(ERROR_INVALID_HANDLE, file.final_path_);
        return false;
    }
    // One call for the size and the identity, which MoveFileExW keeps on the volume.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(as_handle(file.handle_), &info)) {
        error = last_error_for(file.final_path_);
        file.discard();
        return false;
    }
    if (identity != nullptr) *identity = lasting_identity(as_handle(file.handle_), info);
    if (!state_) state_ = std::make_unique<State>();
    state_->bytes += (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    state_->files.push_back(std::move(file));
    return true;
}

std::size_t StagedGroup::size() const {
    return state_ ? state_->files.size() : 0;
}

bool StagedGroup::full() const {
    return state_ && (state_->files.size() >= group_files || state_->bytes >= group_bytes);
}

// Each file is flushed through its own handle when published; nothing to begin before.
bool StagedGroup::flush_also(const NativePath& path, FsError&) {
    if (!state_) state_ = std::make_unique<State>();
    state_->also_flushed.push_back(path);
    return true;
}

void StagedGroup::begin_publish() {}

std::vector<GroupPublish> StagedGroup::publish() {
    std::vector<GroupPublish> outcomes;
    if (!state_) return outcomes;
    const std::unique_ptr<State> state = std::move(state_);
    FsError flush_error;
    bool flushed = true;
    for (const NativePath& path : state->also_flushed) {
        flushed = flushed && flush_file(path, flush_error);
    }
    outcomes.resize(state->files.size());
    for (std::size_t i = 0; i < state->files.size(); ++i) {
        if (!flushed) {
            outcomes[i].error = {flush_error.code, flush_error.message,
                                 state->files[i].final_path_};
            state->files[i].discard();
            continue;
        }
        outcomes[i].outcome = state->files[i].publish(nullptr, outcomes[i].error);
    }
    return outcomes;
}

namespace {

// From 1601, where Windows counts its times, to 1970, where the system clock counts.
constexpr std::int64_t TICKS_TO_1970 = 116444736000000000;

Clock::time_point time_point_of(std::int64_t ticks) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(Ticks(ticks - TICKS_TO_1970)));
}

// The stamp of an open file: its size, times and identity.
bool stamp_of(HANDLE handle, HeldSource::Stamp& stamp) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic))) {
        return false;
    }
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.created = ticks_of(info.ftCreationTime);
    stamp.accessed = ticks_of(info.ftLastAccessTime);
    stamp.modified = ticks_of(info.ftLastWriteTime);
    stamp.changed = ticks_of(basic.ChangeTime);
    const FileIdentity identity = identity_of(info);
    stamp.volume = identity.volume;
    stamp.file = identity.file;
    return true;
}

FsError in_flux(const NativePath& path) {
    return error_for(ERROR_SHARING_VIOLATION, path);
}

}  // namespace

HeldSource::~HeldSource() {
    close();
}

void HeldSource::close() {
    if (handle_ != -1) CloseHandle(as_handle(std::exchange(handle_, -1)));
}

bool HeldSource::open(const NativePath& source, Clock::time_point settled_before, FsError& error) {
    close();
    path = source;
    // Others may read it, rename it or remove it meanwhile, never write it: a writer that
    // holds it makes this open fail with a sharing violation, in flux.
    const HANDLE handle =
        CreateFileW(system_path(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error_for(source);
        return false;
    }
    handle_ = as_value(handle);
    if (!stamp_of(handle, stamp)) {
        error = last_error_for(source);
        close();
        return false;
    }
    const Clock::time_point changed = time_point_of(std::max(stamp.changed, stamp.modified));
    if (changed_during_run(changed, settled_before)) {
        close();
        error = in_flux(source);
        return false;
    }
    return true;
}

bool HeldSource::unchanged(FsError& error) const {
    Stamp now;
    const bool same = stamp_of(as_handle(handle_), now) && now.same_version(stamp);
    if (!same) error = in_flux(path);
    return same;
}

bool HeldSource::unchanged_at_path(FsError& error) const {
    if (!unchanged(error)) return false;
    Stamp at_path;
    const HANDLE by_path = open_for_attributes(path);
    const bool same = by_path != INVALID_HANDLE_VALUE && stamp_of(by_path, at_path) &&
                      at_path.volume == stamp.volume && at_path.file == stamp.file;
    if (by_path != INVALID_HANDLE_VALUE) CloseHandle(by_path);
    if (!same) error = in_flux(path);
    return same;
}

bool source_in_flux(const FsError& error) {
    const auto code = static_cast<DWORD>(error.code);
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

}  // namespace arvesto::platform
