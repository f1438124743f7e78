#include "sync/sync_engine.h"

#include "settings/config_manager.h"
#include "settings/text_rules.h"
#include "sync/destination_lock.h"
#include "sync/run_record.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

namespace arvesto {

SyncEngine::SyncEngine(ConfigManager& settings, Logger& module_logger, StatusCallback callback,
                       std::vector<ModuleRun> module_runs, CycleCallback cycle_ended)
    : config(settings),
      logger(module_logger),
      status_callback(std::move(callback)),
      cycle(std::move(module_runs)),
      cycle_callback(std::move(cycle_ended)) {}

SyncEngine::~SyncEngine() {
    running = false;
    wake_worker();
    std::unique_lock lock(engine_lock);
    worker_ended.wait(lock, [this] { return !worker; });
}

void SyncEngine::update_status(const QString& module, ModuleState status, const QString& message) {
    if (status_callback) status_callback(module, status, message);
}

void SyncEngine::start() {
    std::lock_guard lock(engine_lock);
    if (running) return;
    running = true;
    // After a quick stop and start a sleeping worker may see `running` true again; the count, now
    // 2 against a noted 1, still ends its wait.
    ++start_count;
    if (worker) {
        wake_worker();
        return;
    }
    try {
        // The new thread first needs `engine_lock`, held here, so it cannot clear `worker` before
        // the next line sets it.
        std::thread([this] { run_sync_loop(); }).detach();
        worker = true;
    } catch (const std::system_error&) {
        running = false;
    }
}

void SyncEngine::stop() {
    running = false;
    wake_worker();
    for (const Module& module : modules()) update_status(module.id_text(), ModuleState::Stopped);
}

void SyncEngine::sync_all() {
    if (!running) return;
    RunOptions cycle_options;
    {
        std::lock_guard lock(engine_lock);
        cycle_options = options;
    }
    // Held from the first module run that reaches the destination to the end of the cycle; a
    // dry run changes nothing there and takes nothing.
    CycleLock destination(!cycle_options.dry_run, running);
    for (const ModuleRun& module : cycle) {
        ModuleOutcome outcome;
        outcome.module = module.id;
        const auto report = [this, &module, &outcome](ModuleState status, const QString& message) {
            if (status == ModuleState::Success || status == ModuleState::Error) {
                outcome.state = status;
                outcome.message = message;
            }
            update_status(module.id, status, message);
        };
        ModuleContext context{module.id,
                              config,
                              logger,
                              running,
                              report,
                              cycle_options,
                              [&outcome](const RunCounts& counts) { outcome.counts = counts; },
                              &destination};
        try {
            module.run(context);
        } catch (const std::exception& failure) {
            report(ModuleState::Error, QString::fromUtf8(failure.what()));
        } catch (...) {
            report(ModuleState::Error, QStringLiteral("Eroare necunoscută"));
        }
        finish_outcome(outcome, cycle_options);
    }
    if (cycle_callback) cycle_callback(running.load());
}

void SyncEngine::finish_outcome(ModuleOutcome& outcome, const RunOptions& cycle_options) const {
    if (outcome.state) {
        outcome.ended = QString::fromLatin1(format_timestamp(local_now()));
        const Module* module = find_module(outcome.module);
        if (module != nullptr && outcome.state == ModuleState::Error) {
            if (outcome.message == NO_SOURCE_MESSAGE) {
                outcome.folder_key = QString::fromLatin1(module->folder_key.data(),
                                                         qsizetype(module->folder_key.size()));
            } else if (outcome.message == NO_DEST_MESSAGE) {
                outcome.folder_key = QStringLiteral("folder_dest");
            }
            if (!outcome.folder_key.isEmpty())
                outcome.folder = config.get_text(outcome.folder_key.toStdString());
        }
        // A dry run changes nothing on disk, this record neither; a record that cannot be
        // written leaves the runs as they are.
        if (!cycle_options.dry_run) record_outcome(config.paths(), outcome);
    }
    if (cycle_options.ended) cycle_options.ended(outcome);
}

void SyncEngine::run_one_cycle(const std::atomic<bool>* stop_requested) {
    {
        std::lock_guard lock(engine_lock);
        // Tested and claimed under one lock: a start() that comes later finds `running` set and
        // creates no worker.
        if (running || worker) return;
        running = true;
    }
    // A stop that came before `running` was set would otherwise be lost.
    if (stop_requested && stop_requested->load()) running = false;
    sync_all();
    running = false;
}

bool SyncEngine::wait_until_idle(int timeout_ms) {
    std::unique_lock lock(engine_lock);
    // Answers the condition's last value, so a timeout of 0 only asks whether a worker exists.
    return worker_ended.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                 [this] { return !worker; });
}

void SyncEngine::set_run_options(RunOptions run_options) {
    std::lock_guard lock(engine_lock);
    options = std::move(run_options);
}

int SyncEngine::read_sync_interval() const {
    return config.get_int("sync_interval", DEFAULT_SYNC_INTERVAL);
}

void SyncEngine::run_sync_loop() {
    for (;;) {
        {
            std::lock_guard lock(engine_lock);
            // Shares the lock with start(), which therefore either keeps this worker going or
            // finds it gone and creates another.
            if (!running) {
                worker = false;
                // Notified under the lock: once it is released the engine may be destroyed.
                worker_ended.notify_all();
                return;
            }
        }
        sync_all();
        const int interval = read_sync_interval();
        const int noted_start_count = start_count;
        wait_between_cycles(interval, noted_start_count);
    }
}

void SyncEngine::wait_between_cycles(int seconds, int noted_start_count) {
    // With an interval of zero or less the next cycle follows at once.
    if (seconds <= 0) return;
    std::unique_lock lock(wait_lock);
    wait_changed.wait_for(lock, std::chrono::seconds(seconds),
                          [&] { return !running || start_count != noted_start_count; });
}

void SyncEngine::wake_worker() {
    // Taking the lock orders the change before the waiting worker's next look, so that a
    // change made just before it sleeps is not missed.
    { const std::lock_guard lock(wait_lock); }
    wait_changed.notify_all();
}

}  // namespace arvesto
