#pragma once

#include <filesystem>

namespace arvesto::platform {

// The parent of the program's data folder: APPDATA when set (on every platform), else the
// platform's per-user folder (Windows: roaming AppData; POSIX: XDG_CONFIG_HOME, else
// ~/.config). Empty when none can be found.
std::filesystem::path data_folder_parent();

}  // namespace arvesto::platform
