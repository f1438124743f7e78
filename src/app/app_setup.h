#pragma once

#include "settings/app_paths.h"
#include "stats/log_stats.h"
#include "sync/module_context.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QSystemTrayIcon;

namespace arvesto {

// The statistics parse the window runs on its worker; tests put a counting one in its place.
using StatsParser = std::function<std::optional<StatisticsRecord>(
    const ConfigManager&, LocalDateTime, const QString& module_label, const QString& firma)>;

// Shows a notification from the tray icon, when there is one; tests record it instead.
using TrayNotifier =
    std::function<void(QSystemTrayIcon* icon, const QString& title, const QString& text)>;

// What the window is built on: the real program's, or a test's.
struct AppSetup {
    AppPaths paths;
    QString icon_path;             // kelmora.png; optional
    std::vector<ModuleRun> cycle;  // the engine's module runs
    StatsParser parse;             // the statistics tab's parse
    TrayNotifier notify;           // the tray's notifications

    // The program's own: the module runs, parse_logs, the icon beside the executable and the
    // tray icon's own messages.
    static AppSetup standard(AppPaths paths);
};

}  // namespace arvesto
