// arvesto-sync run [--workers N]: cycles at the sync interval until SIGINT or SIGTERM.
#include "cli/command.h"
#include "cli/session.h"
#include "cli/sync_report.h"
#include "platform/console.h"
#include "sync/standard_cycle.h"
#include "sync/sync_engine.h"

#include <QDir>
#include <QLockFile>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace arvesto::cli {
namespace {

// Set once by the stop-request watch; the command's thread waits for it.
class StopRequest {
public:
    void raise() {
        {
            std::lock_guard lock(guard);
            raised = true;
        }
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(guard);
        changed.wait(lock, [this] { return raised; });
    }

private:
    std::mutex guard;
    std::condition_variable changed;
    bool raised = false;
};

constexpr int IDLE_POLL_MS = 1000;

int run_loop(const QStringList& args) {
    int workers = 0;  // automatic
    if (args.size() == 2 && args[0] == QLatin1String("--workers") && workers_argument(args[1])) {
        workers = *workers_argument(args[1]);
    } else if (!args.isEmpty()) {
        return usage_error();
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

    SyncReport report(platform::stderr_is_terminal());
    SyncEngine engine(*session->config, *session->logger, report.status_callback(),
                      standard_cycle());
    engine.set_run_options(report.run_options(false, workers));
    StopRequest stop_request;
    const platform::StopRequestWatch watch([&stop_request] { stop_request.raise(); });

    engine.start();
    if (!engine.is_running()) {
        err(QStringLiteral("arvesto-sync: cannot start the sync worker\n"));
        return 1;
    }
    stop_request.wait();
    // The company under way is finished and its run's summary logged before the worker ends.
    engine.stop();
    while (!engine.wait_until_idle(IDLE_POLL_MS)) {}
    return 0;
}

const bool registered = register_command({
    QStringLiteral("run"),
    31,
    QStringLiteral(
        "  arvesto-sync run [--workers N]         sync cycles at the sync interval until\n"
        "                                         SIGINT or SIGTERM"),
    run_loop,
});

}  // namespace
}  // namespace arvesto::cli
