#pragma once

namespace arvesto {

// The program's name, as its window, its tray icon and its notices show it.
inline constexpr const char* APP_NAME = "Arvesto";
// The program's version, as the build names it.
inline constexpr const char* APP_VERSION = ARVESTO_VERSION;

}  // namespace arvesto
