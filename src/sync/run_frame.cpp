#include "sync/run_frame.h"

#include "platform/drive_kind.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/logger.h"
#include "sync/guarded.h"
#include "sync/journal.h"
#include "sync/journal_replay.h"
#include "sync/month_paths.h"
#include "sync/month_walk.h"
#include "sync/run_entries.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace arvesto {
namespace {

// The companies under way at once unless told otherwise. A company's work is mostly waiting
// for the file system: on a local disk eight keep eight processors busy without crowding out
// the rest of the machine (more only add to the kernel's contention). On a share every
// operation is a round trip that a server answers many at a time, so there the count is
// bounded by the requests in flight, not by the processors.
constexpr int AUTOMATIC_WORKERS = 8;
constexpr int NETWORK_WORKERS = 32;

// The run's output knows where the run's folders lead while the run goes on.
class AreasKnown {
public:
    AreasKnown(RunOutput& run_output, const WriteAreas& areas) : out(run_output) {
        out.know_areas(&areas);
    }
    AreasKnown(const AreasKnown&) = delete;
    AreasKnown& operator=(const AreasKnown&) = delete;
    ~AreasKnown() { out.know_areas(nullptr); }

private:
    RunOutput& out;
};

RunStart read_run_start(RunSite& site, const ConfigManager& config, const Module& module) {
    site.pas = QStringLiteral("reading the settings");
    RunStart start;
    start.folder_src = config.get_text(module.folder_key);
    start.folder_dest = config.get_text("folder_dest");
    start.luna_minima = config.get_text(module.luna_minima_key);
    start.prag = config.get(std::string(module.luna_minima_key));
    return start;
}

// The month loop of a company; a month text that is no whole number ends it with the failure.
std::optional<Failure> for_each_month(Run& run, const QStringList& luni, MonthSplit split,
                                      const MonthStep& month) {
    for (const QString& nume_luna : luni) {
        run.site.luna = nume_luna;
        run.site.pas = QStringLiteral("naming the destination month folder");
        const AnLuna an_luna = split(nume_luna);
        Failure failure;
        const std::optional<QString> an_luna_path =
            month_path(an_luna.an, an_luna.luna_nr, failure);
        if (!an_luna_path) {
            return failure;
        }
        month(Luna{nume_luna, *an_luna_path});
    }
    return std::nullopt;
}

// Whether the month loop of a company would end the run: a month text that is no whole number.
bool ends_the_run(const QStringList& luni, MonthSplit split) {
    return std::any_of(luni.begin(), luni.end(), [split](const QString& nume_luna) {
        return !folder_luna(split(nume_luna).luna_nr).has_value();
    });
}

// Every company's client folders, in the order of the companies, as compatible_names finds
// them.
std::vector<CompanyMatches> match_companies(Run& run) {
    std::vector<CompanyMatches> matches(static_cast<std::size_t>(run.roots.firme.size()));
    for (std::size_t i = 0; i < matches.size(); ++i) {
        try {
            matches[i].names = compatible_names(run, run.roots.firme.at(static_cast<qsizetype>(i)));
        } catch (...) {
            matches[i].failure = std::current_exception();
        }
    }
    return matches;
}

// For each company, the earlier ones that must finish before it begins: the last one before it
// whose folders meet one of its own (WriteAreas), for each of them. A company that reaches one
// folder by two ways (a link to it, or a name that differs in letter case only) meets itself
// there and never waits for itself.
std::vector<std::vector<std::size_t>> company_order(const WriteAreas& areas,
                                                    const std::vector<CompanyMatches>& matches) {
    std::vector<std::vector<std::size_t>> after(matches.size());
    QHash<QString, std::size_t> last_of_folder;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        for (const QString& name : matches[i].names) {
            for (const QString& folder : areas.of_client(name)) {
                for (auto last = last_of_folder.constBegin(); last != last_of_folder.constEnd();
                     ++last) {
                    if (*last != i && WriteAreas::meet(last.key(), folder) &&
                        std::find(after[i].begin(), after[i].end(), *last) == after[i].end()) {
                        after[i].push_back(*last);
                    }
                }
                last_of_folder.insert(folder, i);
            }
        }
    }
    return after;
}

}  // namespace

int run_workers(const RunOptions& options, const RunStart& start) {
    if (options.workers > 0) return options.workers;
    const bool network = platform::is_network_folder(to_native(start.folder_src)) ||
                         platform::is_network_folder(to_native(start.folder_dest));
    return network ? NETWORK_WORKERS : AUTOMATIC_WORKERS;
}

void run_module(ModuleContext& ctx, const Module& module, const RunNames& names,
                const ModuleBody& body) {
    if (!ctx.config.get_bool(module.sync_key)) {
        return;
    }
    RunOutput out(ctx);
    run_guarded(out, names.run_name, names.prefix, [&](RunSite& site) {
        RunStart start = read_run_start(site, ctx.config, module);
        QStringList templates;
        for (const DestTemplate& dest_template : module.dest_templates) {
            templates.append(
                ctx.config.get_text(dest_template.key, dest_template.default_template()));
        }
        WriteAreas areas(start.folder_dest, templates);
        const AreasKnown known(out, areas);
        Run run{.out = out,
                .site = site,
                .config = ctx.config,
                .module = module,
                .names = names,
                .areas = areas,
                .start = std::move(start)};
        return body(run);
    });
}

std::optional<Failure> run_companies(Run& run, const RunCompany& company) {
    RunOutput& out = run.out;
    const QString& label = run.names.label;
    out.report(ModuleState::Running);
    log_header(out, QStringLiteral("🚀 SINCRONIZARE ") + label, run.start.folder_src,
               run.start.folder_dest, run.start.luna_minima);

    // Nothing is touched at the destination while another run holds it.
    run.site.pas = QStringLiteral("locking the destination root");
    const LockHold lock = out.hold_destination(run.start.folder_dest);
    switch (lock.kind) {
        case LockHold::Kind::go_on:
            break;
        case LockHold::Kind::go_on_unlocked:
            out.log(QStringLiteral("⚠️ Nu pot bloca destinația, nu șterg resturi: ") +
                    lock.text);
            break;
        case LockHold::Kind::refused:
            out.log(QStringLiteral("❌ ") + lock.text);
            out.report(ModuleState::Error, lock.text);
            return std::nullopt;
    }

    run.site.pas = QStringLiteral("listing the source and destination roots");
    Failure failure;
    switch (list_roots(out, run.start.folder_src, run.start.folder_dest, run.roots, failure)) {
        case RootsOutcome::listed:
            break;
        case RootsOutcome::run_ended:
            return std::nullopt;
        case RootsOutcome::failed:
            return failure;
    }
    const ModuleContext& ctx = out.context();
    std::optional<RunJournal> journal;
    if (!ctx.options.dry_run) {
        journal.emplace(
            JournalPlace{path_join(ctx.config.paths().appdata_dir, QStringLiteral("journal")),
                         ctx.module_id, run.start.folder_dest, ctx.logger.log_path(ctx.module_id)});
        // What a killed run on this drive published and did not log comes first, once the
        // drive is there to tell what it published and no other run writes to it.
        if (lock.kind == LockHold::Kind::go_on) {
            run.site.pas = QStringLiteral("writing the entries of an interrupted run");
            replay_journals(journal->place(),
                            [&ctx](const QString& entry) { return ctx.log(entry); });
        }
    }

    out.count_sources(run.roots.firme.size());
    run.site.pas = QStringLiteral("matching the companies with the client folders");
    const std::vector<CompanyMatches> matches = match_companies(run);
    for (const CompanyMatches& company_matches : matches) {
        run.areas.learn(company_matches.names);
    }
    const std::optional<Failure> ended = for_each_company(
        out, run.site,
        CompanyLoop{run.roots.firme, company_order(run.areas, matches),
                    run_workers(ctx.options, run.start), journal ? &*journal : nullptr},
        [&](RunOutput& company_out, RunSite& site, std::size_t i,
            const BeforeWriting& before_writing) {
            site.pas = QStringLiteral("matching the company with the client folders");
            Run own{.out = company_out,
                    .site = site,
                    .config = run.config,
                    .module = run.module,
                    .names = run.names,
                    .areas = run.areas,
                    .start = run.start,
                    .roots = run.roots,
                    .matches = &matches[i],
                    .before_writing = before_writing};
            return company(own, site.firma);
        });
    if (journal) journal->finish(!ctx.log_incomplete);
    if (ended) {
        return ended;
    }
    const RunTotals& totals = out.totals();
    log_summary(out, label, run.start.luna_minima, totals);
    out.counted(RunCounts{totals.total_copiate, static_cast<int>(totals.firme),
                          totals.firme_procesate, static_cast<int>(totals.firme_fara_dest.size())});
    out.report(ModuleState::Success);
    return std::nullopt;
}

QStringList compatible_names(Run& run, const QString& firma) {
    if (run.matches != nullptr) {
        if (run.matches->failure) {
            std::rethrow_exception(run.matches->failure);
        }
        return run.matches->names;
    }
    QStringList names;
    for (const QString& dest : run.roots.destinatii_z) {
        if (run.matching.denumiri_compatibile(firma, dest)) {
            names.append(dest);
        }
    }
    return names;
}

std::optional<std::vector<platform::DirEntry>> month_entries(Run& run,
                                                             const QString& company_folder,
                                                             platform::FsError& error) {
    run.site.pas = QStringLiteral("listing the company folder");
    std::vector<platform::DirEntry> entries;
    if (!platform::list_directory(to_native(company_folder), entries, error)) {
        return std::nullopt;
    }
    std::vector<platform::DirEntry> luni;
    for (platform::DirEntry& entry : entries) {
        if (este_luna_valida(from_native(entry.name), run.start.prag)) {
            luni.push_back(std::move(entry));
        }
    }
    return luni;
}

QStringList folder_names(const std::vector<platform::DirEntry>& entries) {
    QStringList names;
    for (const platform::DirEntry& entry : entries) {
        if (is_folder_entry(entry)) {
            names.append(from_native(entry.name));
        }
    }
    return names;
}

QStringList entry_names(const std::vector<platform::DirEntry>& entries) {
    QStringList names;
    for (const platform::DirEntry& entry : entries) {
        names.append(from_native(entry.name));
    }
    return names;
}

std::optional<Failure> copy_company(Run& run, const QString& firma, const QStringList& luni,
                                    MonthSplit split, const MonthStep& month) {
    if (run.before_writing && !run.before_writing(ends_the_run(luni, split))) {
        return std::nullopt;  // never shown: the run ends at an earlier company
    }
    run.out.journal().clear_to_write();
    run.out.company_processed();
    run.out.company_start();
    if (std::optional<Failure> failure = for_each_month(run, luni, split, month)) {
        return failure;
    }
    run.out.company_total(firma);  // it counts what was published
    return std::nullopt;
}

}  // namespace arvesto
