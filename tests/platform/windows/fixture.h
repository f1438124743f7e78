#pragma once

// Real folders and files for the tests, reached through the Win32 API directly (not
// through the code under test), in the long "\\?\" form so that deep paths work too.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace arvesto::wintest {

using Path = std::filesystem::path;

// A fresh folder under the system's temporary folder, removed with all it holds at the end;
// links inside are removed without being followed.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const Path& path() const { return path_; }
    Path operator/(const Path& relative) const { return path_ / relative; }

private:
    Path path_;
};

std::wstring long_form(const Path& absolute);

bool make_folder(const Path& folder);
bool write_file(const Path& file, const std::string& content);
std::optional<std::string> read_file(const Path& file);

struct FileTimes {
    FILETIME creation{};
    FILETIME access{};
    FILETIME write{};
};
std::optional<FileTimes> file_times(const Path& file);
bool set_file_times(const Path& file, const FileTimes& times);
FILETIME filetime_of(int year, int month, int day, int hour, int minute, int second);
std::uint64_t ticks(const FILETIME& time);

// The names in the folder as FindFirstFileExW returns them, "." and ".." left out.
std::vector<std::wstring> system_listing(const Path& folder);

// A directory junction at `link` (which must not exist) leading to the folder `target`.
// False where the file system cannot make one (Wine answers ERROR_NOT_SUPPORTED).
bool make_junction(const Path& link, const Path& target);

// Sets an environment variable (or removes it, for nullopt) and restores it at the end.
class EnvironmentOverride {
public:
    EnvironmentOverride(const wchar_t* name, const std::optional<std::wstring>& value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> saved_;
};

}  // namespace arvesto::wintest
