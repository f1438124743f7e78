#pragma once

// The frame that every module run goes through: the enable test and the guard against failures,
// the settings read at the start, the `running` report, the header and the two roots; each
// company's client folders and the copies of an admitted company; the summary and `success`.

#include "platform/file_ops.h"
#include "settings/config_manager.h"
#include "sync/failure_report.h"
#include "sync/matching.h"
#include "sync/module_context.h"
#include "sync/run_steps.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace arvesto {

// A module run: nothing at all (no log entry, no status) while the enable setting `enable_key`
// is off; otherwise `body`, guarded as run_guarded says with `run_name` and the failure
// entry's `prefix`.
using ModuleBody = std::function<std::optional<Failure>(const RunOutput& out, RunSite& site)>;
void run_module(ModuleContext& ctx, std::string_view enable_key, const QString& run_name,
                const QString& prefix, const ModuleBody& body);

// The settings a run reads at its start.
struct RunStart {
    QString folder_src;
    QString folder_dest;
    QString luna_minima;
    SettingValue prag;  // the starting month as stored, for the month test
};

// Reads the module's source root, the destination root and the module's starting month.
RunStart read_run_start(RunSite& site, const ConfigManager& config, const Module& module);

// What a run works with from its roots to its summary.
struct RunState {
    Roots roots;
    RunTotals totals;
    Counters counters;
    MatchingCache matching;
};

// The whole of a run after its start settings, `label` naming the module in its header and
// summary: the `running` report, the header ("🚀 SINCRONIZARE {label}" with the settings) and
// the two roots, listed into `run`; then `company` for each company of the source, the site
// naming the company at the matching step; then the summary and status `success`. A missing
// source or an unlistable destination ends the run as list_roots says. Answers the failure
// that ended the run, if any.
std::optional<Failure> run_companies(const RunOutput& out, RunSite& site, const QString& label,
                                     const RunStart& start, RunState& run,
                                     const CompanyStep& company);

// Every name of `destinatii_z` compatible with the company, in that list's order.
QStringList compatible_names(MatchingCache& matching, const QString& firma,
                             const QStringList& destinatii_z);

// The entries of the company folder that pass the month test against `prag`, folders or not,
// in listing order; none, with `error` set, when the folder cannot be listed.
std::optional<std::vector<platform::DirEntry>> month_entries(RunSite& site,
                                                             const QString& company_folder,
                                                             const SettingValue& prag,
                                                             platform::FsError& error);

// The copies of a company that has qualifying months: it counts as processed, its own count
// starts at 0, `months` copies through the run's CopyBatch, and the company's closing line
// follows, counting its files once they are published. A failure that `months` answers ends
// the company without it.
using CompanyMonths = std::function<std::optional<Failure>()>;
std::optional<Failure> copy_company(const RunOutput& out, RunState& run, const QString& firma,
                                    const CompanyMonths& months);

}  // namespace arvesto
