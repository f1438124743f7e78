#pragma once

// The settings that belong to no module, beside the module table of settings/modules.h: each
// key with its default, which the settings file starts with and which is read wherever the key
// is absent.

#include "settings/app_identity.h"

#include <string_view>

namespace arvesto {

struct OnOffSetting {
    std::string_view key;
    bool default_value;
};

struct WholeSetting {
    std::string_view key;
    int default_value;
};

struct TextSetting {
    std::string_view key;
    std::string_view default_value;
};

// The program's version that made the settings file.
inline constexpr TextSetting SETTINGS_VERSION{"version", APP_VERSION};
// The first-run wizard is still to be shown.
inline constexpr OnOffSetting FIRST_RUN{"first_run", true};
// The root of the client drive that the module runs copy into.
inline constexpr TextSetting FOLDER_DEST{"folder_dest", ""};
// The wait between cycles, in seconds.
inline constexpr WholeSetting SYNC_INTERVAL{"sync_interval", 900};
inline constexpr OnOffSetting START_WITH_WINDOWS{"start_with_windows", true};
// How long after log-on the launcher starts the program, in minutes.
inline constexpr WholeSetting START_DELAY_MINUTES{"start_delay_minutes", 5};
// The window starts hidden in the tray.
inline constexpr OnOffSetting START_MINIMIZED{"start_minimized", false};

}  // namespace arvesto
