#include "cli/cycle_loop.h"

#include "cli/outcome_lines.h"
#include "settings/config_manager.h"
#include "sync/standard_cycle.h"

#include <chrono>

namespace arvesto::cli {

CycleLoop::CycleLoop(Session& own_session, SyncReport& cycle_report, int workers)
    : session(own_session),
      report(cycle_report),
      engine(*session.config, *session.logger, nullptr, standard_cycle()) {
    engine.set_run_options(report.run_options(false, workers));
}

int CycleLoop::run() {
    int last_status = 0;
    while (!stop_requested) {
        {
            std::lock_guard lock(wait_lock);
            cycle_requested = false;
        }
        // A file caught half-written by an editor keeps the settings of the last cycle.
        session.config->reload_config();
        engine.run_one_cycle(&stop_requested);
        const std::vector<ModuleOutcome> outcomes = report.take_outcomes();
        // A cycle that a stop kept from beginning says nothing of how the runs go.
        if (outcomes.empty() && stop_requested) break;
        last_status = any_error(outcomes) ? 1 : 0;
        if (cycle_ended) cycle_ended(outcomes);
        wait_between_cycles(session.config->get_int(SYNC_INTERVAL));
    }
    return last_status;
}

void CycleLoop::stop() {
    stop_requested = true;
    engine.stop();
    { std::lock_guard lock(wait_lock); }
    wait_changed.notify_all();
}

void CycleLoop::next_cycle_now() {
    {
        std::lock_guard lock(wait_lock);
        cycle_requested = true;
    }
    wait_changed.notify_all();
}

void CycleLoop::wait_between_cycles(int seconds) {
    if (seconds <= 0) return;
    std::unique_lock lock(wait_lock);
    wait_changed.wait_for(lock, std::chrono::seconds(seconds),
                          [this] { return stop_requested.load() || cycle_requested; });
}

}  // namespace arvesto::cli
