#pragma once

#include "settings/general_settings.h"
#include "sync/module_context.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace arvesto {

class ConfigManager;
class Logger;

// The wait between cycles when `sync_interval` is absent or holds no whole number.
inline constexpr int DEFAULT_SYNC_INTERVAL = SYNC_INTERVAL.default_value;

// Receives every module status: the module id, the state and its message (empty unless an
// error's).
using StatusCallback =
    std::function<void(const QString& module, ModuleState status, const QString& message)>;

// Told on the worker's thread when a pass over the cycle has ended: `completed` when the engine
// was still running at its end, false when a stop cut it short.
using CycleCallback = std::function<void(bool completed)>;

// Runs the cycle over the modules on one background worker until stopped. At most one worker
// exists; it is a detached thread that the destructor waits for. Between cycles the worker
// sleeps until the interval has passed or stop() or start() wakes it.
class SyncEngine {
public:
    // `cycle` is the table of module runs walked in order; standard_cycle() gives the real one.
    SyncEngine(ConfigManager& config, Logger& logger, StatusCallback status_callback,
               std::vector<ModuleRun> cycle, CycleCallback cycle_callback = {});
    // Stops without reporting and waits until the worker has ended.
    ~SyncEngine();

    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // Hands the status to the callback, when there is one.
    void update_status(const QString& module, ModuleState status, const QString& message = {});
    // Marks the engine running and creates the worker unless one exists; nothing when running.
    void start();
    // Clears `running` and reports `stopped` for the four modules in cycle order; waits for
    // nothing. Safe on any thread.
    void stop();
    // One pass over the cycle table when running, then the cycle callback; a run that throws
    // is reported as `error`.
    void sync_all();

    // One cycle on the calling thread, as the worker would run it, without `stopped` reports;
    // for the command line. Does nothing while the engine is started or a worker exists.
    // stop() from another thread reaches the cycle as it reaches the worker's. A caller that
    // raises `stop_requested` before calling stop() is heard even when both come before the
    // cycle has begun: the cycle then finds the engine stopped and begins no module run.
    void run_one_cycle(const std::atomic<bool>* stop_requested = nullptr);
    // Waits until no worker exists; true when that happened within `timeout_ms`.
    bool wait_until_idle(int timeout_ms);

    bool is_running() const { return running.load(); }
    // The options that every module run of the following cycles receives.
    void set_run_options(RunOptions run_options);

private:
    void run_sync_loop();
    // Stamps a run's end, names the folder of a missing root, records the end in the data
    // folder and hands it to the front end.
    void finish_outcome(ModuleOutcome& outcome, const RunOptions& cycle_options) const;
    int read_sync_interval() const;
    // Waits `seconds`, or less when a stop or a start after `noted_start_count` comes first.
    void wait_between_cycles(int seconds, int noted_start_count);
    // Wakes a worker waiting between cycles, to look at `running` and `start_count` again.
    void wake_worker();

    ConfigManager& config;
    Logger& logger;
    StatusCallback status_callback;
    std::vector<ModuleRun> cycle;
    CycleCallback cycle_callback;
    RunOptions options;  // guarded by engine_lock; each cycle works on its own copy

    std::atomic<bool> running{false};
    std::atomic<int> start_count{0};
    std::mutex engine_lock;
    std::condition_variable worker_ended;
    bool worker = false;  // a worker thread exists; guarded by engine_lock
    // The wait between cycles. Its own lock, so that stop() never waits on engine_lock.
    std::mutex wait_lock;
    std::condition_variable wait_changed;
};

}  // namespace arvesto
