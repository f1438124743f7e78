/*
 * Switches the start at log-on by writing or removing one launcher file, whose path each operation
 * works out afresh through get_shortcut_path(). No state is kept between calls, and the platform
 * layer supplies the folder, the file's content and the file operations.
 */
#include "platform/startup_manager.h"

#include "platform/file_ops.h"
#include "platform/startup_launcher.h"

#include <limits>
#include <optional>
#include <string>

namespace arvesto {

std::filesystem::path StartupManager::get_startup_path() {
    return platform::startup_folder();
}

std::filesystem::path StartupManager::get_shortcut_path() {
    const std::filesystem::path folder = platform::startup_folder();
    if (folder.empty()) return {};
    return folder / platform::launcher_name();
}

bool StartupManager::enable_startup(std::int64_t delay_minutes) {
    // The largest count of minutes whose seconds still fit; checking both signs first keeps the
    // multiplication below from overflowing.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 60;
    if (delay_minutes > limit || delay_minutes < -limit) return false;
    const std::filesystem::path launcher = get_shortcut_path();
    const std::filesystem::path program = platform::running_executable();
    if (launcher.empty() || program.empty()) return false;
    const std::optional<std::string> bytes = platform::launcher_bytes(program, delay_minutes * 60);
    // Bytes are tested first, so an earlier launcher stays untouched when the new one cannot be
    // expressed.
    return bytes && platform::replace_file(launcher, *bytes);
}

bool StartupManager::disable_startup() {
    const std::filesystem::path launcher = get_shortcut_path();
    // Without a nameable folder there is no launcher to remove, which counts as success.
    return launcher.empty() || platform::remove_file(launcher);
}

bool StartupManager::is_startup_enabled() {
    const std::filesystem::path launcher = get_shortcut_path();
    return !launcher.empty() && platform::path_exists(launcher);
}

}  // namespace arvesto
