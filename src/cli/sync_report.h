#pragma once

#include "sync/module_context.h"
#include "sync/sync_engine.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <vector>

namespace arvesto::cli {

// What the sync commands print while a cycle runs: on stdout one line per module run as it
// ends (its status or its count, as `lines` says) and the plan lines of a dry run; on stderr,
// when it is a terminal, one progress line that is redrawn in place. Every run's end is kept
// for the command to take (take_outcomes).
class SyncReport {
public:
    enum class Lines {
        statuses,  // "<id>: success", "<id>: error: <message>"
        counts,    // "<id>: 2,656 copied", "<id>: error: <message>"
        none,      // nothing on stdout: the command prints the outcomes itself (--json)
    };

    SyncReport(bool show_progress, Lines lines);
    // Takes a progress line that is still shown off the terminal.
    ~SyncReport();

    SyncReport(const SyncReport&) = delete;
    SyncReport& operator=(const SyncReport&) = delete;

    // The options of a cycle that reports here; `dry_run` and `workers` (0: automatic) as given.
    RunOptions run_options(bool dry_run, int workers);

    // The ends of the module runs since the last call, switched-off modules' too, in order.
    std::vector<ModuleOutcome> take_outcomes();
    // The plan lines kept when the lines are not printed, in order.
    QStringList take_plan();

private:
    void module_ended(const ModuleOutcome& outcome);
    void print_plan(const QString& line);
    void draw_progress(const QString& module, int company_index, int company_count,
                       int files_copied);
    void print_line(const QString& line);
    void clear_progress_locked();

    const bool show_progress;
    const Lines lines;
    std::mutex output_lock;
    std::vector<ModuleOutcome> outcomes;  // guarded by output_lock
    QStringList plan;                     // guarded by output_lock
    bool progress_shown = false;          // guarded by output_lock
    QString drawn_module;
    int drawn_company = -1;
    std::chrono::steady_clock::time_point drawn_at;
};

}  // namespace arvesto::cli
