#pragma once

// The system side of starting the program at log-on: where the system looks for programs to
// start, the launcher file it runs from there, and placing or removing that file.
//
// Windows: "Arvesto.bat" in the Startup folder (Microsoft\Windows\Start Menu\Programs\Startup
// under APPDATA), a command script that waits with `timeout` and then `start`s the program.
// POSIX: "arvesto.desktop" in the XDG autostart folder ($XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart), a desktop entry that runs `sh` to wait with `sleep` and then exec the
// program.
//
// No function throws and none creates the folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace arvesto::platform {

// The folder whose launchers the system runs at log-on; empty when it cannot be named.
std::filesystem::path startup_folder();
// The launcher's file name inside that folder.
std::filesystem::path launcher_name();
// The launcher's bytes for starting `program` after `delay_seconds`, or nullopt when the
// file's format cannot hold the program's path exactly.
std::optional<std::string> launcher_bytes(const std::filesystem::path& program,
                                          std::int64_t delay_seconds);
// The absolute path of the running program's executable; empty when it cannot be found.
std::filesystem::path running_executable();

// Writes `bytes` to a temporary beside `target` and renames it over `target`, replacing a
// file of that name. False when any step fails; then no temporary is left.
bool replace_file(const std::filesystem::path& target, std::string_view bytes);
// True when nothing is left at `target`: removed, or there was nothing to remove.
bool remove_file(const std::filesystem::path& target);

}  // namespace arvesto::platform
