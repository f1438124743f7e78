#pragma once

// What a module run hands to the outside: log entries (none in a dry run), plan lines,
// statuses, progress and counts. Every entry and plan line goes into a journal (CompanyJournal):
// a company's own, which the run empties into the log in the company's turn, or the run's
// own, emptied as it goes. A journal is emptied up to its first item not yet on disk, so the
// log never names a copy that is not there, and the counts are computed as it is emptied.

#include "sync/company_journal.h"
#include "sync/destination_lock.h"
#include "sync/module_context.h"
#include "sync/presence.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace arvesto {

class CopyBatch;
class WriteAreas;

// What a run counts, as its journals are emptied.
struct RunTotals {
    qsizetype firme = 0;
    int firme_procesate = 0;
    QStringList firme_fara_dest;
    int total_copiate = 0;
};

class RunOutput {
public:
    // The run's own output: what it adds is emptied into the log at once, behind the copies
    // of a batch attached to it.
    explicit RunOutput(ModuleContext& context);
    // The output of one company: what it adds waits in `journal` for the run's turn; what the
    // run has planned and where its folders lead are shared with the run's output.
    RunOutput(RunOutput& run, CompanyJournal& journal, CopyBatch& copies);
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    bool dry_run() const { return ctx.options.dry_run; }
    // One entry on one line: the names in it may hold control characters (one_log_line).
    void log(const QString& msg);
    // One entry of several lines (a failure report), each line as log() makes it.
    void log_lines(const QString& msg);
    // An entry counted as one file of the company and of the run.
    void log_counted(const QString& msg);
    void plan(const QString& line);
    // A dry run's plan line for a copy, counted as one file.
    void plan_copy(const QString& line);
    // A company's copies begin: its count starts at 0.
    void company_start();
    // The company's closing line, counting what was published before it.
    void company_total(const QString& firma);
    // The company counts as processed; or as one without a client folder.
    void company_processed();
    void company_without_destination(const QString& firma);

    CompanyJournal& journal() { return *kept; }
    // The batch that the output's copies go through; none for the run's own but for one call.
    CopyBatch* copies() const { return batch; }
    void hold_copies(CopyBatch* copies) { batch = copies; }
    // Where the run's folders lead, for the batches to know two paths of one folder; none
    // outside a module run's companies.
    const WriteAreas* write_areas() const { return areas; }
    void know_areas(const WriteAreas* run_areas) { areas = run_areas; }

    // Empties what `journal` holds ready into the log, counting. Answers whether the company
    // has finished and all of it was taken.
    bool empty(CompanyJournal& journal);
    // Empties the run's own journal as far as it is ready.
    void empty_own();
    const RunTotals& totals() const { return counted_totals; }
    void count_sources(qsizetype firme) { counted_totals.firme = firme; }

    void report(ModuleState status, const QString& message = {}) const;
    void counted(const RunCounts& counts) const;
    void progress(int company_index, int company_count, int files_copied) const;
    // Holds the cycle's lock of the destination root (CycleLock::hold).
    LockHold hold_destination(const QString& folder_dest) const;
    // Whether the run may remove leftovers of earlier runs (temporaries, staging folders): not
    // in a dry run, and only while it holds the destination's lock.
    bool may_remove_leftovers() const;
    // Whether the destination's lock, once held, was taken over by another run: a folder whose
    // parts that run may have removed is not given its name.
    bool destination_lost() const;
    // In a dry run: whether `target` (a copy's file, an archive's folder) is planned for the
    // first time in this run. A later plan for the same target is one that the real run would
    // find present, since the first one would have put it there.
    bool first_plan_for(const QString& target);

    const ModuleContext& context() const { return ctx; }

private:
    // The targets planned in a dry run; the companies under way at once share them.
    struct Planned {
        std::mutex lock;
        PresenceSet targets;
    };

    void keep(JournalKind kind, const QString& firma = {}, const QString& text = {});
    // Shows one item taken out of a journal, its log entries added to `entries`.
    void show(const CompanyJournal::Item& queued, QStringList& entries);
    void count_one();

    ModuleContext& ctx;
    std::optional<CompanyJournal> own_journal;  // the run's own
    CompanyJournal* kept;
    bool own;  // the run's own output
    CopyBatch* batch = nullptr;
    const WriteAreas* areas = nullptr;
    Planned own_planned;
    Planned* planned;
    // The state of the emptying, the run's own output's.
    RunTotals counted_totals;
    int fisiere_firma = 0;
    bool archive_open = false;
    QStringList extracted;  // the open archive's entries, shown once it gets its name
};

}  // namespace arvesto
