#pragma once

#include "sync/module_context.h"
#include "sync/sync_engine.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>

namespace arvesto::cli {

// What the sync commands print while a cycle runs: on stdout one line per end status
// ("<id>: success", "<id>: error: <message>") and the plan lines of a dry run; on stderr,
// when it is a terminal, one progress line that is redrawn in place.
class SyncReport {
public:
    explicit SyncReport(bool show_progress);
    // Takes a progress line that is still shown off the terminal.
    ~SyncReport();

    SyncReport(const SyncReport&) = delete;
    SyncReport& operator=(const SyncReport&) = delete;

    StatusCallback status_callback();
    // The options of a cycle that reports here; `dry_run` and `workers` (0: automatic) as given.
    RunOptions run_options(bool dry_run, int workers);

    bool any_error() const { return error_seen.load(); }

private:
    void print_status(const QString& module, ModuleState status, const QString& message);
    void print_plan(const QString& line);
    void draw_progress(const QString& module, int company_index, int company_count,
                       int files_copied);
    void print_line(const QString& line);
    void clear_progress_locked();

    const bool show_progress;
    std::atomic<bool> error_seen{false};
    std::mutex output_lock;
    bool progress_shown = false;  // guarded by output_lock
    QString drawn_module;
    int drawn_company = -1;
    std::chrono::steady_clock::time_point drawn_at;
};

}  // namespace arvesto::cli
