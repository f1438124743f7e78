// arvesto-sync once [--module ID]... [--dry-run] [--workers N]: one cycle over the enabled
// modules.
#include "cli/command.h"
#include "cli/session.h"
#include "cli/sync_report.h"
#include "platform/console.h"
#include "sync/standard_cycle.h"
#include "sync/sync_engine.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

namespace arvesto::cli {
namespace {

struct OnceArguments {
    QStringList modules;  // the ids named, empty for every module
    bool dry_run = false;
    int workers = 0;  // automatic
};

bool is_module_id(const QString& id) {
    return find_module(id) != nullptr;
}

std::optional<OnceArguments> parse_arguments(const QStringList& args) {
    OnceArguments parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dry-run")) {
            parsed.dry_run = true;
        } else if (args[i] == QLatin1String("--module") && i + 1 < args.size() &&
                   is_module_id(args[i + 1])) {
            parsed.modules.append(args[++i]);
        } else if (args[i] == QLatin1String("--workers") && i + 1 < args.size() &&
                   workers_argument(args[i + 1])) {
            parsed.workers = *workers_argument(args[++i]);
        } else {
            return std::nullopt;
        }
    }
    return parsed;
}

// The standard cycle, or only the runs of the modules named, still in cycle order.
std::vector<ModuleRun> chosen_cycle(const QStringList& modules) {
    std::vector<ModuleRun> cycle = standard_cycle();
    if (!modules.isEmpty())
        std::erase_if(cycle, [&](const ModuleRun& run) { return !modules.contains(run.id); });
    return cycle;
}

int run_once(const QStringList& args) {
    const std::optional<OnceArguments> parsed = parse_arguments(args);
    if (!parsed) return usage_error();

    std::optional<Session> session = open_session();
    if (!session) return 1;

    SyncReport report(platform::stderr_is_terminal());
    SyncEngine engine(*session->config, *session->logger, report.status_callback(),
                      chosen_cycle(parsed->modules));
    engine.set_run_options(report.run_options(parsed->dry_run, parsed->workers));
    // A request to end stops the engine: the company under way is finished and the run's
    // summary logged before the cycle returns.
    std::atomic<bool> stop_requested{false};
    const platform::StopRequestWatch watch([&engine, &stop_requested] {
        stop_requested = true;
        engine.stop();
    });
    engine.run_one_cycle(&stop_requested);
    return report.any_error() ? 1 : 0;
}

const bool registered = register_command({
    QStringLiteral("once"),
    30,
    QStringLiteral(
        "  arvesto-sync once [--module ID]... [--dry-run] [--workers N]\n"
        "                                         one sync cycle over the enabled modules\n"
        "                                         (ID: declaratii, facturi, spv, etransport;\n"
        "                                         N: companies worked on at once, 1 to 64)"),
    run_once,
});

}  // namespace
}  // namespace arvesto::cli
