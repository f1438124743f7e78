#pragma once

// The steps that the module runs share: the run's output (log, plan, status), the header
// and summary, the listing of the two roots, the company loop, the walk of a month folder,
// the destination listing and the copy of one document.

#include "settings/config_manager.h"
#include "sync/destination_lock.h"
#include "sync/failure_report.h"
#include "sync/module_context.h"
#include "sync/presence.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace arvesto {

// Files copied plus archive entries extracted: for the company under way and for the run.
struct Counters {
    int fisiere_firma = 0;
    int total_copiate = 0;
    void add_one() {
        ++fisiere_firma;
        ++total_copiate;
    }
};

class CompanyJournal;
class CopyBatch;
class WriteAreas;

// A log entry or a plan line that a company worked on by a worker left for the run to show.
struct RecordedLine {
    bool plan = false;
    QString text;
};

// What a run hands to the outside: log entries (none in a dry run), plan lines, statuses.
// While copies wait for publishing (in a CopyBatch, which attaches itself), the entries logged
// wait behind them, so the log keeps the order of a copy at a time.
class RunOutput {
public:
    explicit RunOutput(ModuleContext& context) : ctx(context), planned(&own_planned) {}
    // The output of one company worked on beside others: its entries and plan lines are kept
    // in `record`, in order, for the run to show in its turn (show_recorded); what the run has
    // planned is shared with the run's output.
    RunOutput(RunOutput& run, std::vector<RecordedLine>& record)
        : ctx(run.ctx), areas(run.areas), recording(&record), planned(run.planned) {}
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    bool dry_run() const { return ctx.options.dry_run; }
    // One entry on one line: the names in it may hold control characters (one_log_line).
    void log(const QString& msg) const;
    // One entry of several lines (a failure report), each line as log() makes it.
    void log_lines(const QString& msg) const;
    CopyBatch* copies() const { return batch; }
    // The journal that keeps the company's items until they are in the log; none in a dry run.
    CompanyJournal* journal() const { return company_journal; }
    void keep_journal(CompanyJournal* journal) { company_journal = journal; }
    void hold_copies(CopyBatch* copies) { batch = copies; }
    // Where the run's folders lead, for the batches to know two paths of one folder; none
    // outside a module run's companies.
    const WriteAreas* write_areas() const { return areas; }
    void know_areas(const WriteAreas* run_areas) { areas = run_areas; }
    void plan(const QString& line) const;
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
    // Logs and plans what a company's output kept, in order.
    void show_recorded(const std::vector<RecordedLine>& record) const;

    const ModuleContext& context() const { return ctx; }

private:
    // The targets planned in a dry run; the companies under way at once share them.
    struct Planned {
        std::mutex lock;
        PresenceSet targets;
    };

    // Hands the entry, made fit for the log, to the batch while copies wait, else to the log.
    void write_entry(const QString& entry) const;

    ModuleContext& ctx;
    CopyBatch* batch = nullptr;
    CompanyJournal* company_journal = nullptr;
    const WriteAreas* areas = nullptr;
    std::vector<RecordedLine>* recording = nullptr;
    Planned own_planned;
    Planned* planned;
};

// The header: the title line between the equals line and the three settings lines.
void log_header(RunOutput& out, const QString& title, const QString& folder_src,
                const QString& folder_dest, const QString& luna_minima);

struct RunTotals {
    qsizetype firme = 0;
    int firme_procesate = 0;
    QStringList firme_fara_dest;
    int total_copiate = 0;
};
// The summary; `label` names the module in "📈 REZUMAT {label}:" and "✅ TOTAL {label} COPIATE".
void log_summary(RunOutput& out, const QString& label, const QString& luna_minima,
                 const RunTotals& totals);

// The company's closing line: its total, or that nothing was new.
void log_company_total(RunOutput& out, const QString& firma, int fisiere_firma);

// The two roots of a run, listed.
struct Roots {
    QStringList firme;         // company folders of the source, in listing order
    QStringList destinatii_z;  // every entry name of the destination root, in listing order
};
enum class RootsOutcome { listed, run_ended, failed };
// Checks and lists the source root, lists the destination root (the lock's files left out),
// logs their counts and the hyphen line. A missing source or an unlistable destination is logged
// and reported here (run_ended); a source that exists but cannot be listed gives `failure`
// (failed).
RootsOutcome list_roots(RunOutput& out, const QString& folder_src, const QString& folder_dest,
                        Roots& roots, Failure& failure);

// The company loop: before each company the progress call and the stop test ("⚠️
// Sincronizare oprită" and the loop ends). A company that answers a failure ends the loop
// with it. `ready`, when given, stands in for the stop test for companies worked on beside
// others: it waits until the company has finished and answers true, or answers false when a
// stop came before the company began, and the loop ends there.
using CompanyStep = std::function<std::optional<Failure>(qsizetype index, const QString& firma)>;
using CompanyReady = std::function<bool(qsizetype index)>;
std::optional<Failure> for_each_company(RunOutput& out, const QStringList& firme,
                                        const Counters& counters, const CompanyStep& company,
                                        const CompanyReady& ready = {});

// A folder entry that counts as a folder at the top levels of an archive: a folder, or a
// link to one.
bool is_folder_entry(const platform::DirEntry& entry);

// The top-down, depth-first walk of a month folder: each folder's own document files (every
// file: a source holds no temporaries of the program) in listing order, then each sub-folder
// completely, in listing order. Links to folders are not followed; a folder that cannot be listed
// is passed over. `relative` is the folder's path below the month folder, empty for the month
// folder itself.
using WalkVisit =
    std::function<void(const QString& folder, const QString& relative, const QStringList& files)>;
void walk_month(const QString& month_folder, const WalkVisit& visit);

// A destination folder made ready: listed when it is there, else created with its missing
// parents (not in a dry run). `present` holds the names present in it, the program's own
// temporaries left out; these are removed first by a run that may (may_remove_leftovers). Empty
// when the folder was made here (`made`: it was not there) or cannot be listed. With `parent_made`
// (its parent was made by this run, so it is most likely missing) it is created first and listed
// only when it was there after all. None, with the failure's description in `error`, when it is not
// there and cannot be created.
struct DestFolder {
    PresenceSet present;
    bool made = false;
};
std::optional<DestFolder> open_destination(RunOutput& out, const QString& folder, bool parent_made,
                                           QString& error);

// Copies one document into `dest_folder` under its own name, through the run's CopyBatch,
// which logs "✔️ [{firma}] Copiat: {fisier}" and counts it once the copy is published
// (copied: staged for that). A source being written is not copied (deferred: changed since the
// run began or while read, or held by a writer). In a dry run it only plans the copy.
enum class CopyOutcome { copied, present, deferred, failed };
CopyOutcome copy_document(RunOutput& out, const QString& source, const QString& dest_folder,
                          const QString& fisier, const QString& firma, Counters& counters,
                          QString& error);

// "❌ [{firma}] Eroare {fisier}: {e}"
void log_file_error(RunOutput& out, const QString& firma, const QString& fisier,
                    const QString& error);
// "⚠️ [{firma}] În curs de scriere, reluat la ciclul următor: {fisier}": a document or an
// archive being written was left for the next cycle. Neither a transfer nor a failure for the
// statistics.
void log_deferred(RunOutput& out, const QString& firma, const QString& fisier);

// Whether the name ends in `suffix`, letter case ignored.
bool has_extension(const QString& name, const QString& suffix);

// The destination folder of one month: `base` joined with the template expanded for the
// month. Answers none, with `error` set, when the template would leave `base`.
std::optional<QString> month_destination(const QString& base, const QString& sablon,
                                         const QString& an_luna_path, QString& error);

// The month's path below a destination template, such as 2024\7 - IULIE; none, with `failure`
// set, when the month text is no whole number.
std::optional<QString> month_path(const QString& an, const QString& luna_nr, Failure& failure);

// Runs the body of a module run, catching every failure: a failure that the body answers
// or an exception from below is logged as `prefix` followed by its report and reported as
// `error` with its description.
using RunBody = std::function<std::optional<Failure>(RunSite& site)>;
// Calls `body`, answering an exception from it as the failure it stands for.
std::optional<Failure> guarded(const std::function<std::optional<Failure>()>& body);
void run_guarded(RunOutput& out, const QString& run_name, const QString& prefix,
                 const RunBody& body);

}  // namespace arvesto
