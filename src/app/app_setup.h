#pragma once

#include "settings/app_paths.h"
#include "stats/log_stats.h"
#include "sync/module_context.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace arvesto {

// The statistics parse the window runs on its worker; tests put a counting one in its place.
using StatsParser = std::function<std::optional<StatisticsRecord>(
    const ConfigManager&, LocalDateTime, const QString& module_label, const QString& firma)>;

// What the window is built on: the real program's, or a test's.
struct AppSetup {
    AppPaths paths;
    QString icon_path;             // kelmora.png; optional
    std::vector<ModuleRun> cycle;  // the engine's module runs
    StatsParser parse;             // the statistics tab's parse

    // The program's own: the module runs, parse_logs and the icon beside the executable.
    static AppSetup standard(AppPaths paths);
};

}  // namespace arvesto
