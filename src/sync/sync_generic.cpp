#include "sync/sync_generic.h"

#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/config_manager.h"
#include "sync/matching.h"
#include "sync/months.h"
#include "sync/run_frame.h"
#include "sync/run_steps.h"

#include <vector>

namespace arvesto {

namespace {

// The PDF files under one month folder, flattened into one destination folder. A name
// present there (or copied there earlier in the walk) is not copied again.
void copy_month_flat(const RunOutput& out, const QString& month_src, const QString& dest_folder,
                     const QString& firma, Counters& counters) {
    PresenceSet fisiere_dest = list_destination(out, dest_folder);
    walk_month(month_src, [&](const QString& folder, const QString&, const QStringList& files) {
        for (const QString& fisier : files) {
            if (!has_extension(fisier, QStringLiteral(".pdf")) || fisiere_dest.contains(fisier)) {
                continue;
            }
            QString error;
            if (copy_document(out, path_join(folder, fisier), dest_folder, fisier, firma, counters,
                              error) == CopyOutcome::failed) {
                log_file_error(out, firma, fisier, error);
            } else {
                fisiere_dest.insert(fisier);
            }
        }
    });
}

}  // namespace

void sync_generic(ModuleContext& ctx, const Module& module) {
    const ConfigManager& config = ctx.config;
    const QString label = module.id_text().toUpper();
    run_module(
        ctx, module.sync_key, QStringLiteral("sync_generic(%1)").arg(module.id_text()),
        QStringLiteral("❌ Eroare: "),
        [&](const RunOutput& out, RunSite& site) -> std::optional<Failure> {
            const RunStart start = read_run_start(site, config, module);
            const QString dest_path = config.get_text(module.dest_templates.front().key);
            RunState run;
            return run_companies(
                out, site, label, start, run, [&](const QString& firma) -> std::optional<Failure> {
                    const QStringList dest_matches =
                        compatible_names(run.matching, firma, run.roots.destinatii_z);
                    if (dest_matches.isEmpty()) {
                        run.totals.firme_fara_dest.append(firma);
                        return std::nullopt;
                    }

                    const QString company_folder = path_join(start.folder_src, firma);
                    platform::FsError fs_error;
                    const std::optional<std::vector<platform::DirEntry>> entries =
                        month_entries(site, company_folder, start.prag, fs_error);
                    if (!entries) {
                        return std::nullopt;
                    }
                    QStringList luni;
                    for (const platform::DirEntry& entry : *entries) {
                        if (is_folder_entry(entry)) {
                            luni.append(from_native(entry.name));
                        }
                    }
                    if (luni.isEmpty()) {
                        return std::nullopt;
                    }

                    return copy_company(out, run, firma, [&]() -> std::optional<Failure> {
                        for (const QString& nume_luna : luni) {
                            site.luna = nume_luna;
                            site.pas = QStringLiteral("naming the destination month folder");
                            const AnLuna an_luna = an_luna_dupa_pozitie(nume_luna);
                            Failure failure;
                            const std::optional<QString> an_luna_path =
                                month_path(an_luna.an, an_luna.luna_nr, failure);
                            if (!an_luna_path) {
                                return failure;
                            }
                            for (const QString& dest : dest_matches) {
                                QString error;
                                const std::optional<QString> dest_folder =
                                    month_destination(path_join(start.folder_dest, dest), dest_path,
                                                      *an_luna_path, error);
                                if (!dest_folder || !create_folder(out, *dest_folder, error)) {
                                    continue;
                                }
                                site.pas = QStringLiteral("copying the month's PDF files");
                                copy_month_flat(out, path_join(company_folder, nume_luna),
                                                *dest_folder, firma, run.counters);
                            }
                        }
                        return std::nullopt;
                    });
                });
        });
}

}  // namespace arvesto
