#include "sync/sync_declaratii.h"

#include "platform/file_ops.h"
#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/config_manager.h"
#include "sync/copy_or_unpack.h"
#include "sync/matching.h"
#include "sync/months.h"
#include "sync/run_frame.h"
#include "sync/run_steps.h"

#include <QSet>

#include <exception>
#include <vector>

namespace arvesto {

namespace {

// One month of one company for one client folder: the walk of the month folder, each
// folder's files copied (or archives unpacked) into the matching destination folder.
void copy_month(const RunOutput& out, const QString& month_src, const QString& month_dest,
                const QString& firma, Counters& counters) {
    QSet<QString> fisiere_deja_copiate;
    walk_month(month_src,
               [&](const QString& folder, const QString& relative, const QStringList& files) {
                   // The month folder itself was created by the caller; its sub-folders are made
                   // here.
                   const QString dest_folder =
                       relative.isEmpty() ? month_dest : path_join(month_dest, relative);
                   QString error;
                   if (!relative.isEmpty() && !create_folder(out, dest_folder, error)) {
                       return;
                   }
                   const PresenceSet fisiere_dest = list_destination(out, dest_folder);
                   for (const QString& fisier : files) {
                       if (fisiere_deja_copiate.contains(fisier)) {
                           continue;
                       }
                       fisiere_deja_copiate.insert(fisier);
                       copy_or_unpack(out, path_join(folder, fisier), fisier, dest_folder,
                                      fisiere_dest, firma, counters);
                   }
               });
}

}  // namespace

void sync_declaratii(ModuleContext& ctx, const Module& module) {
    const ConfigManager& config = ctx.config;
    const DestTemplate& dest_template = module.dest_templates.front();
    run_module(
        ctx, module.sync_key, QStringLiteral("sync_declaratii"),
        QStringLiteral("❌ Eroare generală: "),
        [&](const RunOutput& out, RunSite& site) -> std::optional<Failure> {
            const RunStart start = read_run_start(site, config, module);
            RunState run;
            return run_companies(
                out, site, QStringLiteral("DECLARAȚII"), start, run,
                [&](const QString& firma) -> std::optional<Failure> {
                    QStringList destinatii;
                    try {
                        destinatii = compatible_names(run.matching, firma, run.roots.destinatii_z);
                    } catch (const std::exception& e) {
                        out.log(QStringLiteral("⚠️ [") + firma +
                                QStringLiteral("] Eroare căutare: ") +
                                QString::fromLocal8Bit(e.what()));
                        return std::nullopt;
                    }
                    if (destinatii.isEmpty()) {
                        run.totals.firme_fara_dest.append(firma);
                        return std::nullopt;
                    }

                    const QString company_folder = path_join(start.folder_src, firma);
                    platform::FsError fs_error;
                    const std::optional<std::vector<platform::DirEntry>> luni =
                        month_entries(site, company_folder, start.prag, fs_error);
                    if (!luni) {
                        out.log(QStringLiteral("⚠️ [") + firma +
                                QStringLiteral("] Nu pot citi folder: ") + describe(fs_error));
                        return std::nullopt;
                    }
                    if (luni->empty()) {
                        return std::nullopt;
                    }

                    return copy_company(out, run, firma, [&]() -> std::optional<Failure> {
                        for (const platform::DirEntry& luna : *luni) {
                            if (!is_folder_entry(luna)) {
                                continue;
                            }
                            const QString nume_luna = from_native(luna.name);
                            site.luna = nume_luna;
                            for (const QString& dest : destinatii) {
                                site.pas = QStringLiteral("naming the destination month folder");
                                const QString sablon = config.get_text(
                                    dest_template.key, dest_template.default_template());
                                const AnLuna an_luna = an_luna_dupa_pozitie(nume_luna);
                                Failure failure;
                                const std::optional<QString> an_luna_path =
                                    month_path(an_luna.an, an_luna.luna_nr, failure);
                                if (!an_luna_path) {
                                    return failure;
                                }
                                QString error;
                                const std::optional<QString> month_dest =
                                    month_destination(path_join(start.folder_dest, dest), sablon,
                                                      *an_luna_path, error);
                                if (!month_dest || !create_folder(out, *month_dest, error)) {
                                    out.log(QStringLiteral("❌ [") + firma +
                                            QStringLiteral("] Nu pot crea folder: ") + error);
                                    continue;
                                }
                                site.pas = QStringLiteral("copying the month's files");
                                copy_month(out, path_join(company_folder, nume_luna), *month_dest,
                                           firma, run.counters);
                            }
                        }
                        return std::nullopt;
                    });
                });
        });
}

}  // namespace arvesto
