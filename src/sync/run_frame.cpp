#include "sync/run_frame.h"

#include "platform/native_path.h"
#include "sync/copy_batch.h"

#include <utility>

namespace arvesto {
namespace {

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

}  // namespace

void run_module(ModuleContext& ctx, const Module& module, const RunNames& names,
                const ModuleBody& body) {
    if (!ctx.config.get_bool(module.sync_key)) {
        return;
    }
    RunOutput out(ctx);
    run_guarded(out, names.run_name, names.prefix, [&](RunSite& site) {
        Run run{out, site, ctx.config, module, names, read_run_start(site, ctx.config, module),
                {},  {},   {},         {}};
        return body(run);
    });
}

std::optional<Failure> run_companies(Run& run, const RunCompany& company) {
    RunOutput& out = run.out;
    const QString& label = run.names.label;
    out.report(ModuleState::Running);
    log_header(out, QStringLiteral("🚀 SINCRONIZARE ") + label, run.start.folder_src,
               run.start.folder_dest, run.start.luna_minima);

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

    run.totals.firme = run.roots.firme.size();
    std::optional<Failure> ended;
    {
        // The copies of the whole run, published as the batch's bounds and the folders it
        // meets require, and the last of them before the summary counts them.
        CopyBatch copies(out, run.counters);
        ended = for_each_company(out, run.roots.firme, run.counters, [&](const QString& firma) {
            run.site.firma = firma;
            run.site.luna.clear();
            run.site.pas = QStringLiteral("matching the company with the client folders");
            return company(run, firma);
        });
    }
    if (ended) {
        return ended;
    }
    run.totals.total_copiate = run.counters.total_copiate;
    log_summary(out, label, run.start.luna_minima, run.totals);
    out.report(ModuleState::Success);
    return std::nullopt;
}

QStringList compatible_names(Run& run, const QString& firma) {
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
    ++run.totals.firme_procesate;
    std::optional<CopyBatch> own;
    CopyBatch& batch = batch_of(run.out, run.counters, own);
    batch.begin_company();
    if (std::optional<Failure> failure = for_each_month(run, luni, split, month)) {
        return failure;
    }
    batch.close_company(firma);  // its total counts what was published
    return std::nullopt;
}

}  // namespace arvesto
