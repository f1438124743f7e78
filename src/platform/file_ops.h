#pragma once

// File-system operations of the module runs. The POSIX side (file_ops_posix.cpp) and the
// Win32 side (file_ops_win.cpp) use their system's API and the C++ standard library only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace arvesto::platform {

using NativePath = std::filesystem::path;

// A failed operation: the system's error code and message and the path concerned.
struct FsError {
    int code = 0;
    std::string message;  // UTF-8
    NativePath path;
};

enum class EntryType { file, directory, symlink_to_directory, other };

struct DirEntry {
    NativePath name;  // the bare name, as the system lists it
    EntryType type = EntryType::other;
};

// The entries of a folder in the order the system returns them ("." and ".." left out).
bool list_directory(const NativePath& folder, std::vector<DirEntry>& entries, FsError& error);
// Anything (file, folder, link) at the path.
bool path_exists(const NativePath& path);
// A folder at the path, links followed.
bool is_directory(const NativePath& path);
// Creates the folder with any missing parents; an existing folder is fine.
bool create_directories(const NativePath& folder, FsError& error);

enum class Publish { done, name_taken, failed };

// A file for keeps, written under a temporary name beside its final path and given the final
// name only when complete, never replacing anything. Until published, destruction removes it.
class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile();

    bool open(const NativePath& final_path, FsError& error);
    bool write(const void* data, std::size_t size, FsError& error);
    // Flushes the data to disk, applies the source's times (when given) and renames into place.
    Publish publish(const NativePath* times_from, FsError& error);
    void discard();

private:
    NativePath final_path_;
    NativePath temp_path_;
    std::intptr_t handle_ = -1;
};

// Copies a file with its time stamps through a StagedFile.
Publish copy_file_staged(const NativePath& source, const NativePath& final_path, FsError& error);

// The temporary name used beside `final_name`: never longer than it when it has at least
// as many characters as the marker, and recognised by is_temporary_name.
NativePath temporary_name_for(const NativePath& final_name);
bool is_temporary_name(const NativePath& name);

}  // namespace arvesto::platform
