/*
 * Sends one file down one of two paths by its extension and turns a failure of either into a log
 * line, so the caller gets no result and can go on to the next file.
 */
#include "sync/copy_or_unpack.h"

#include "sync/zip_rule.h"

#include <optional>

namespace arvesto {

void copy_or_unpack(RunOutput& out, const QString& source, const QString& fisier,
                    const QString& dest_folder, const PresenceSet& fisiere_dest,
                    const QString& firma, Counters& counters) {
    if (has_extension(fisier, QStringLiteral(".zip"))) {
        // An archive is not skipped when its own name is in `fisiere_dest`; the set is handed on
        // to the rule.
        if (std::optional<QString> failure = aplica_regula_zip(out, source, fisier, dest_folder,
                                                               fisiere_dest, firma, counters)) {
            log_file_error(out, firma, fisier, *failure);
        }
        return;
    }
    if (fisiere_dest.contains(fisier)) {
        return;
    }
    QString error;
    // Copied and present both pass without a log line here.
    if (copy_document(out, source, dest_folder, fisier, firma, counters, error) ==
        CopyOutcome::failed) {
        log_file_error(out, firma, fisier, error);
    }
}

}  // namespace arvesto
