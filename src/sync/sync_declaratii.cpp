#include "sync/sync_declaratii.h"

#include "platform/file_ops.h"
#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/config_manager.h"
#include "sync/copy_batch.h"
#include "sync/copy_or_unpack.h"
#include "sync/destination_folder.h"
#include "sync/matching.h"
#include "sync/month_paths.h"
#include "sync/month_walk.h"
#include "sync/months.h"
#include "sync/run_entries.h"
#include "sync/run_frame.h"

#include <QSet>

#include <exception>
#include <vector>

namespace arvesto {

namespace {

// One month of one company for one client folder: the walk of the month folder, each
// folder's files copied (or archives unpacked) into the matching destination folder.
// `month` is the destination month folder in `client`, made ready by the caller.
void copy_month(RunOutput& out, const QString& month_src, const QString& client,
                const QString& month_dest, const DestFolder& month, const QString& firma) {
    QSet<QString> fisiere_deja_copiate;
    // The sub-folders (by their path below the month folder) whose destination folder the walk
    // made: the folders below them are made at once, without looking for them first.
    QSet<QString> made;
    walk_month(
        month_src, [&](const QString& folder, const QString& relative, const QStringList& files) {
            std::optional<DestFolder> sub;
            const QString dest_folder =
                relative.isEmpty() ? month_dest : path_join(month_dest, relative);
            if (!relative.isEmpty()) {
                const QString parent = from_native(to_native(relative).parent_path());
                const bool parent_made = parent.isEmpty() ? month.made : made.contains(parent);
                QString error;
                sub = open_destination(out, client, dest_folder, parent_made, error);
                if (!sub) {
                    return;
                }
                if (sub->made) {
                    made.insert(relative);
                }
            }
            const PresenceSet& fisiere_dest = relative.isEmpty() ? month.present : sub->present;
            for (const QString& fisier : files) {
                if (fisiere_deja_copiate.contains(fisier)) {
                    continue;
                }
                fisiere_deja_copiate.insert(fisier);
                copy_or_unpack(out, path_join(folder, fisier), fisier, dest_folder, fisiere_dest,
                               firma);
            }
        });
}

// One month of the company for every client folder: the month folder made from the template,
// then its walk.
void copy_month_to_clients(Run& run, const QString& firma, const QString& company_folder,
                           const QStringList& destinatii, const Luna& luna) {
    const DestTemplate& dest_template = run.module.dest_templates.front();
    for (const QString& dest : destinatii) {
        run.site.pas = QStringLiteral("naming the destination month folder");
        const QString sablon =
            run.config.get_text(dest_template.key, dest_template.default_template());
        QString error;
        const QString client = path_join(run.start.folder_dest, dest);
        const std::optional<QString> month_dest =
            month_destination(client, sablon, luna.an_luna_path, error);
        std::optional<DestFolder> month;
        if (month_dest) {
            month = open_destination(run.out, client, *month_dest, false, error);
        }
        if (!month) {
            run.out.log(QStringLiteral("❌ [") + firma + QStringLiteral("] Nu pot crea folder: ") +
                        error);
            continue;
        }
        run.site.pas = QStringLiteral("copying the month's files");
        copy_month(run.out, path_join(company_folder, luna.nume), client, *month_dest, *month,
                   firma);
    }
}

// One company: every compatible client folder receives its admitted month folders.
std::optional<Failure> sync_company(Run& run, const QString& firma) {
    QStringList destinatii;
    try {
        destinatii = compatible_names(run, firma);
    } catch (const std::exception& e) {
        run.out.log(QStringLiteral("⚠️ [") + firma + QStringLiteral("] Eroare căutare: ") +
                    QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
    if (destinatii.isEmpty()) {
        run.out.company_without_destination(firma);
        return std::nullopt;
    }

    const QString company_folder = path_join(run.start.folder_src, firma);
    platform::FsError fs_error;
    const std::optional<std::vector<platform::DirEntry>> luni =
        month_entries(run, company_folder, fs_error);
    if (!luni) {
        run.out.log(QStringLiteral("⚠️ [") + firma + QStringLiteral("] Nu pot citi folder: ") +
                    describe(fs_error));
        return std::nullopt;
    }
    if (luni->empty()) {
        return std::nullopt;
    }
    return copy_company(run, firma, folder_names(*luni), an_luna_dupa_pozitie,
                        [&](const Luna& luna) {
                            copy_month_to_clients(run, firma, company_folder, destinatii, luna);
                        });
}

}  // namespace

void sync_declaratii(ModuleContext& ctx, const Module& module) {
    const RunNames names{QStringLiteral("sync_declaratii"), QStringLiteral("❌ Eroare generală: "),
                         QStringLiteral("DECLARAȚII")};
    run_module(ctx, module, names, [](Run& run) { return run_companies(run, sync_company); });
}

}  // namespace arvesto
