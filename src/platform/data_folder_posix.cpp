/*
 * Picks the folder from environment variables alone, in a fixed order of preference; it neither
 * creates the result nor checks that it exists.
 */
#include "platform/data_folder.h"

#include <cstdlib>
#include <string>

namespace arvesto::platform {
namespace {

// Unset and empty variables both give an empty string, so callers need only one test.
std::string environment_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

std::filesystem::path data_folder_parent() {
    const std::string appdata = environment_text("APPDATA");
    if (!appdata.empty()) return std::filesystem::path(appdata);

    // The base directory rules ignore an empty or relative XDG_CONFIG_HOME.
    const std::string config_home = environment_text("XDG_CONFIG_HOME");
    if (!config_home.empty() && config_home.front() == '/')
        return std::filesystem::path(config_home);

    const std::string home = environment_text("HOME");
    if (!home.empty()) return std::filesystem::path(home) / ".config";
    return {};
}

}  // namespace arvesto::platform
