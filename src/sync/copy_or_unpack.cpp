#include "sync/copy_or_unpack.h"

#include "sync/copy_batch.h"
#include "sync/month_walk.h"
#include "sync/run_entries.h"
#include "sync/zip_rule.h"

namespace arvesto {

void copy_or_unpack(RunOutput& out, const QString& source, const QString& fisier,
                    const QString& dest_folder, const PresenceSet& fisiere_dest,
                    const QString& firma) {
    if (has_extension(fisier, QStringLiteral(".zip"))) {
        const ZipOutcome outcome =
            aplica_regula_zip(out, source, fisier, dest_folder, fisiere_dest, firma);
        if (outcome.failure) {
            log_file_error(out, firma, fisier, *outcome.failure);
        } else if (outcome.deferred) {
            log_deferred(out, firma, fisier);
        }
        return;
    }
    if (fisiere_dest.contains(fisier)) {
        return;
    }
    QString error;
    switch (copy_document(out, source, dest_folder, fisier, firma, error)) {
        case CopyOutcome::failed:
            log_file_error(out, firma, fisier, error);
            break;
        case CopyOutcome::deferred:
            log_deferred(out, firma, fisier);
            break;
        case CopyOutcome::copied:
        case CopyOutcome::present:
            break;
    }
}

}  // namespace arvesto
