#pragma once

#include "settings/app_paths.h"
#include "settings/config_manager.h"
#include "settings/logger.h"

#include <memory>
#include <optional>

namespace arvesto::cli {

// The settings store and logger of one command, over the data folder.
struct Session {
    AppPaths paths;
    std::unique_ptr<ConfigManager> config;
    std::unique_ptr<Logger> logger;
};

// Creates the data and logs folders and loads the settings. When the folders cannot be
// created, says so in one line on stderr and returns none; the command then exits 1.
std::optional<Session> open_session(const AppPaths& paths = AppPaths::from_environment());

// While the data folder holds no settings file yet, the one line that says so and how to give
// the paths, for a cycle whose runs found their folders unset; none once there is one.
std::optional<QString> no_settings_hint(const Session& session);

}  // namespace arvesto::cli
