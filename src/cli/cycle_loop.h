#pragma once

#include "cli/session.h"
#include "cli/sync_report.h"
#include "sync/module_outcome.h"
#include "sync/sync_engine.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace arvesto::cli {

// The sync cycles of a long run, for `run` and a service: every cycle begins by reading
// config.json anew, so that a `config set` or an edit made meanwhile applies to it; between
// cycles the loop waits `sync_interval` seconds, less when the next cycle is asked for or the
// end requested. The cycles run on the thread that calls run().
class CycleLoop {
public:
    using CycleEnded = std::function<void(const std::vector<ModuleOutcome>& outcomes)>;

    // Cycles over the standard modules with the session's settings, printed by `report`;
    // `workers` as --workers gives it (0: automatic).
    CycleLoop(Session& session, SyncReport& report, int workers);

    // Called after each cycle, on the loop's thread, with how its module runs ended.
    void on_cycle_end(CycleEnded callback) { cycle_ended = std::move(callback); }
    // Cycles until stop(). Answers how the last cycle went: 0 when no module run of it ended
    // in error (also when no cycle ran), 1 when one did.
    int run();
    // Safe on any thread, also before run(): the company under way is finished and its run's
    // summary logged, the cycle ends as a stopped cycle does and run() returns.
    void stop();
    // Safe on any thread: the next cycle begins at once, or as soon as the one under way ends.
    void next_cycle_now();

private:
    // Waits `seconds`, or less when stop() or next_cycle_now() comes first.
    void wait_between_cycles(int seconds);

    Session& session;
    SyncReport& report;
    SyncEngine engine;
    CycleEnded cycle_ended;
    std::atomic<bool> stop_requested{false};
    std::mutex wait_lock;
    std::condition_variable wait_changed;
    bool cycle_requested = false;  // guarded by wait_lock
};

}  // namespace arvesto::cli
