#include "sync/sync_generic.h"

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/config_manager.h"
#include "sync/copy_batch.h"
#include "sync/destination_folder.h"
#include "sync/matching.h"
#include "sync/month_paths.h"
#include "sync/month_walk.h"
#include "sync/months.h"
#include "sync/run_entries.h"
#include "sync/run_frame.h"

#include <utility>
#include <vector>

namespace arvesto {

namespace {

// The PDF files under one month folder, flattened into one destination folder. A name
// present there (`fisiere_dest`, its listing) or copied there earlier in the walk is not copied
// again.
void copy_month_flat(RunOutput& out, const QString& month_src, const QString& dest_folder,
                     PresenceSet fisiere_dest, const QString& firma) {
    walk_month(month_src, [&](const QString& folder, const QString&, const QStringList& files) {
        for (const QString& fisier : files) {
            if (!has_extension(fisier, QStringLiteral(".pdf")) || fisiere_dest.contains(fisier)) {
                continue;
            }
            QString error;
            switch (
                copy_document(out, path_join(folder, fisier), dest_folder, fisier, firma, error)) {
                case CopyOutcome::failed:
                    log_file_error(out, firma, fisier, error);
                    break;
                case CopyOutcome::deferred:
                    // Still the first of its name: no later one takes its place meanwhile.
                    log_deferred(out, firma, fisier);
                    fisiere_dest.insert(fisier);
                    break;
                case CopyOutcome::copied:
                case CopyOutcome::present:
                    fisiere_dest.insert(fisier);
                    break;
            }
        }
    });
}

// One month of the company for every client folder: its PDF files, flattened, into the month
// folder of the template read at the run's start.
void copy_month_to_clients(Run& run, const QString& firma, const QString& company_folder,
                           const QStringList& dest_matches, const QString& dest_path,
                           const Luna& luna) {
    for (const QString& dest : dest_matches) {
        QString error;
        const QString client = path_join(run.start.folder_dest, dest);
        const std::optional<QString> dest_folder =
            month_destination(client, dest_path, luna.an_luna_path, error);
        if (!dest_folder) {
            continue;
        }
        std::optional<DestFolder> ready =
            open_destination(run.out, client, *dest_folder, false, error);
        if (!ready) {
            continue;
        }
        run.site.pas = QStringLiteral("copying the month's PDF files");
        copy_month_flat(run.out, path_join(company_folder, luna.nume), *dest_folder,
                        std::move(ready->present), firma);
    }
}

// One company: every compatible client folder receives the PDF files of its month folders.
std::optional<Failure> sync_company(Run& run, const QString& dest_path, const QString& firma) {
    const QStringList dest_matches = compatible_names(run, firma);
    if (dest_matches.isEmpty()) {
        run.out.company_without_destination(firma);
        return std::nullopt;
    }

    const QString company_folder = path_join(run.start.folder_src, firma);
    platform::FsError fs_error;
    const std::optional<std::vector<platform::DirEntry>> entries =
        month_entries(run, company_folder, fs_error);
    if (!entries) {
        return std::nullopt;
    }
    const QStringList luni = folder_names(*entries);
    if (luni.isEmpty()) {
        return std::nullopt;
    }
    return copy_company(run, firma, luni, an_luna_dupa_pozitie, [&](const Luna& luna) {
        copy_month_to_clients(run, firma, company_folder, dest_matches, dest_path, luna);
    });
}

// The run after its start settings: the template is read once, at the start.
std::optional<Failure> run_flat(Run& run) {
    const QString dest_path = run.config.get_text(run.module.dest_templates.front().key);
    return run_companies(run, [&dest_path](Run& company_run, const QString& firma) {
        return sync_company(company_run, dest_path, firma);
    });
}

}  // namespace

void sync_generic(ModuleContext& ctx, const Module& module) {
    const RunNames names{QStringLiteral("sync_generic(%1)").arg(module.id_text()),
                         QStringLiteral("❌ Eroare: "), module.id_text().toUpper()};
    run_module(ctx, module, names, run_flat);
}

}  // namespace arvesto
