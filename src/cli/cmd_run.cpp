// arvesto-sync run [--workers N]: cycles at the sync interval until SIGINT or SIGTERM; SIGHUP
// begins the next cycle at once.
#include "cli/command.h"
#include "cli/cycle_loop.h"
#include "cli/outcome_lines.h"
#include "cli/session.h"
#include "cli/sync_report.h"
#include "cli/watchdog_pinger.h"
#include "platform/console.h"
#include "platform/cycle_request.h"
#include "platform/service_notify.h"
#include "settings/text_rules.h"

#include <QDir>
#include <QLockFile>

#include <optional>

namespace arvesto::cli {
namespace {

// The service manager's status line after a cycle: when it ended and what each module did.
std::string cycle_status(const std::vector<ModuleOutcome>& outcomes) {
    const QString ended = QString::fromLatin1(format_timestamp(local_now()));
    return QStringLiteral("last cycle %1: %2").arg(ended, cycle_summary(outcomes)).toStdString();
}

int run_loop(const QStringList& args) {
    int workers = 0;  // automatic
    if (!args.isEmpty() && args[0] == QLatin1String("--workers")) {
        if (args.size() < 2) return usage_error(workers_mistake({}));
        const std::optional<int> given = workers_argument(args[1]);
        if (!given) return usage_error(workers_mistake(args[1]));
        workers = *given;
        if (args.size() > 2) return usage_error(unknown_argument(QStringLiteral("run"), args[2]));
    } else if (!args.isEmpty()) {
        return usage_error(unknown_argument(QStringLiteral("run"), args[0]));
    }

    std::optional<Session> session = open_session();
    if (!session) return 1;
    // One `run` per data folder: a second would write the same logs beside the first. A lock
    // is stale only once its process is gone.
    QLockFile run_lock(
        QDir(session->paths.appdata_dir).filePath(QStringLiteral("arvesto-sync-run.lock")));
    run_lock.setStaleLockTime(0);
    if (!run_lock.tryLock(0) && run_lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        run_lock.getLockInfo(&pid, &host, &application);
        err(QStringLiteral("arvesto-sync: another arvesto-sync run (process %1 on %2) works on "
                           "the data folder %3\n")
                .arg(QString::number(pid), host, session->paths.appdata_dir));
        return 1;
    }

    SyncReport report(platform::stderr_is_terminal(), SyncReport::Lines::counts);
    CycleLoop loop(*session, report, workers);
    bool hinted = false;
    loop.on_cycle_end([&](const std::vector<ModuleOutcome>& outcomes) {
        platform::notify_status(cycle_status(outcomes));
        if (hinted || !any_error(outcomes)) return;
        if (const std::optional<QString> hint = no_settings_hint(*session)) {
            err(*hint);
            hinted = true;
        }
    });
    // The first request to end finishes the company under way; a second ends at once.
    const platform::StopRequestWatch stop_watch([&loop] {
        platform::notify_stopping();
        loop.stop();
    });
    const platform::CycleRequestWatch cycle_watch([&loop] { loop.next_cycle_now(); });
    const WatchdogPinger pinger;
    platform::notify_ready("the first cycle under way");
    return loop.run();
}

const bool registered = register_command({
    QStringLiteral("run"),
    31,
    QStringLiteral(
        "  arvesto-sync run [--workers N]         sync cycles at the sync interval until\n"
        "                                         SIGINT or SIGTERM; SIGHUP begins the next\n"
        "                                         one at once; each cycle reads the settings\n"
        "                                         anew and prints what each module copied"),
    run_loop,
});

}  // namespace
}  // namespace arvesto::cli
