#include "sync/run_frame.h"

#include "platform/native_path.h"
#include "sync/copy_batch.h"
#include "sync/months.h"

#include <utility>

namespace arvesto {

void run_module(ModuleContext& ctx, const std::string& enable_key, const QString& run_name,
                const QString& prefix, const ModuleBody& body) {
    if (!ctx.config.get_bool(enable_key)) {
        return;
    }
    const RunOutput out(ctx);
    run_guarded(out, run_name, prefix, [&](RunSite& site) { return body(out, site); });
}

RunStart read_run_start(RunSite& site, const ConfigManager& config, const std::string& folder_key,
                        const std::string& luna_key) {
    site.pas = QStringLiteral("reading the settings");
    RunStart start;
    start.folder_src = config.get_text(folder_key);
    start.folder_dest = config.get_text("folder_dest");
    start.luna_minima = config.get_text(luna_key);
    start.prag = config.get(luna_key);
    return start;
}

std::optional<Failure> run_companies(const RunOutput& out, RunSite& site, const QString& label,
                                     const RunStart& start, RunState& run,
                                     const CompanyStep& company) {
    out.report(QStringLiteral("running"));
    log_header(out, QStringLiteral("🚀 SINCRONIZARE ") + label, start.folder_src, start.folder_dest,
               start.luna_minima);

    site.pas = QStringLiteral("listing the source and destination roots");
    Failure failure;
    switch (list_roots(out, start.folder_src, start.folder_dest, run.roots, failure)) {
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
            site.firma = firma;
            site.luna.clear();
            site.pas = QStringLiteral("matching the company with the client folders");
            return company(firma);
        });
    }
    if (ended) {
        return ended;
    }
    run.totals.total_copiate = run.counters.total_copiate;
    log_summary(out, label, start.luna_minima, run.totals);
    out.report(QStringLiteral("success"));
    return std::nullopt;
}

QStringList compatible_names(MatchingCache& matching, const QString& firma,
                             const QStringList& destinatii_z) {
    QStringList names;
    for (const QString& dest : destinatii_z) {
        if (matching.denumiri_compatibile(firma, dest)) {
            names.append(dest);
        }
    }
    return names;
}

std::optional<std::vector<platform::DirEntry>> month_entries(RunSite& site,
                                                             const QString& company_folder,
                                                             const SettingValue& prag,
                                                             platform::FsError& error) {
    site.pas = QStringLiteral("listing the company folder");
    std::vector<platform::DirEntry> entries;
    if (!platform::list_directory(to_native(company_folder), entries, error)) {
        return std::nullopt;
    }
    std::vector<platform::DirEntry> luni;
    for (platform::DirEntry& entry : entries) {
        if (este_luna_valida(from_native(entry.name), prag)) {
            luni.push_back(std::move(entry));
        }
    }
    return luni;
}

std::optional<Failure> copy_company(const RunOutput& out, RunState& run, const QString& firma,
                                    const CompanyMonths& months) {
    ++run.totals.firme_procesate;
    std::optional<CopyBatch> own;
    CopyBatch& batch = batch_of(out, run.counters, own);
    batch.begin_company();
    if (std::optional<Failure> failure = months()) {
        return failure;
    }
    batch.close_company(firma);  // its total counts what was published
    return std::nullopt;
}

}  // namespace arvesto
