#pragma once

// The frame that every module run goes through: the enable test and the guard against failures,
// the settings read at the start, the `running` report, the header and the two roots; the
// company loop; a company's client folders, its month folders and the month loop of an admitted
// company; the summary and `success`. A run adds its own company and month steps.

#include "platform/file_ops.h"
#include "settings/config_manager.h"
#include "settings/modules.h"
#include "sync/company_loop.h"
#include "sync/failure_report.h"
#include "sync/matching.h"
#include "sync/module_context.h"
#include "sync/months.h"
#include "sync/roots.h"
#include "sync/run_output.h"
#include "sync/write_areas.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace arvesto {

// The settings a run reads at its start.
struct RunStart {
    QString folder_src;
    QString folder_dest;
    QString luna_minima;
    SettingValue prag;  // the starting month as stored, for the month test
};

// How a run names itself: in its failure report (`run_name`, such as sync_declaratii), at the
// start of its failure entry (`prefix`) and in its header and summary (`label`).
struct RunNames {
    QString run_name;
    QString prefix;
    QString label;
};

// A company's client folders, found before the company loop; what finding them threw, if it
// did, stands in for them.
struct CompanyMatches {
    QStringList names;
    std::exception_ptr failure;
};

// What a run works with from its start to its summary. Each company has a Run of its own, with
// its own output and site.
struct Run {
    RunOutput& out;
    RunSite& site;
    const ConfigManager& config;
    const Module& module;
    const RunNames& names;
    WriteAreas& areas;  // the run's own, shared by its companies
    RunStart start;
    Roots roots{};
    MatchingCache matching{};
    const CompanyMatches* matches = nullptr;  // the company's own, found before the loop
    BeforeWriting before_writing{};           // set for a company
};

// How many companies a run works on at once with these options: the count asked for, else
// more where the source or the destination root is on a network share than on local disks.
int run_workers(const RunOptions& options, const RunStart& start);

// A module run: nothing at all (no log entry, no status) while the module's on/off setting is
// off. Otherwise it reads its start settings and calls `body`, guarded as run_guarded says.
using ModuleBody = std::function<std::optional<Failure>(Run& run)>;
void run_module(ModuleContext& ctx, const Module& module, const RunNames& names,
                const ModuleBody& body);

// The whole of a run after its start settings: the `running` report, the header ("🚀
// SINCRONIZARE {label}" with the settings) and the two roots, listed into `run`; then `company`
// for each company of the source, the site naming the company at the matching step; then the
// summary and status `success`. A missing source or an unlistable destination ends the run as
// list_roots says. Answers the failure that ended the run, if any.
//
// The companies are worked on by run_workers workers (for_each_company), so that the log, the
// plan and the counts are those of one company after another. A company whose client folders
// (compatible_names, known by where they lead: WriteAreas) meet those of an earlier one
// begins only once that one has finished, so the presence of a file and the
// first-met rules are as in a run of one company at a time. After a stop the companies begun
// are finished and shown, and the run ends at the first one not begun.
using RunCompany = std::function<std::optional<Failure>(Run& run, const QString& firma)>;
std::optional<Failure> run_companies(Run& run, const RunCompany& company);

// Every name of the destination root compatible with the company, in listing order.
QStringList compatible_names(Run& run, const QString& firma);

// The entries of the company folder that pass the month test, folders or not, in listing
// order; none, with `error` set, when the folder cannot be listed.
std::optional<std::vector<platform::DirEntry>> month_entries(Run& run,
                                                             const QString& company_folder,
                                                             platform::FsError& error);
// The names of the entries that are folders (is_folder_entry), in their order.
QStringList folder_names(const std::vector<platform::DirEntry>& entries);
// The names of all the entries, in their order.
QStringList entry_names(const std::vector<platform::DirEntry>& entries);

// One month of a company: its folder's name and its path below the destination templates, such
// as 2024\7 - IULIE.
struct Luna {
    QString nume;
    QString an_luna_path;
};
// How a run splits a month folder's name into its year and month texts.
using MonthSplit = AnLuna (*)(const QString& nume_luna);
using MonthStep = std::function<void(const Luna& luna)>;

// The copies of a company that has qualifying months: it counts as processed, its own count
// starts at 0, and the month loop takes `luni` in order: the site names each month, `split`
// and month_path name its path, and `month` copies it through the company's CopyBatch. The
// company's closing line follows, counting its files once they are published. A month text
// that is no whole number ends the company, without its closing line, with that failure.
// A company first tells before_writing whether that will happen, and does nothing when an
// earlier company ends the run.
std::optional<Failure> copy_company(Run& run, const QString& firma, const QStringList& luni,
                                    MonthSplit split, const MonthStep& month);

}  // namespace arvesto
