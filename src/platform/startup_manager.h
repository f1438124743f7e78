#pragma once

// Starting the program at log-on. Whether the launcher file exists is the only record of the
// option; no setting is consulted. Every operation answers as its comment says and shows or
// logs nothing.

#include <cstdint>
#include <filesystem>

namespace arvesto {

class StartupManager {
public:
    // The folder whose launchers the system runs at log-on (never created here); empty when
    // it cannot be named.
    static std::filesystem::path get_startup_path();
    // The launcher file in that folder; empty when the folder cannot be named.
    static std::filesystem::path get_shortcut_path();
    // Writes the launcher that starts this program after `delay_minutes`, replacing an
    // earlier one. False on any failure: the folder missing or not writable, a path the
    // launcher cannot hold, a delay whose seconds overflow.
    static bool enable_startup(std::int64_t delay_minutes);
    // True when the launcher is gone afterwards, also when there was none.
    static bool disable_startup();
    // Whether anything has the launcher's name in the folder, whatever its content.
    static bool is_startup_enabled();
};

}  // namespace arvesto
