#pragma once

#include "sync/run_output.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace arvesto {

// The folder an archive is unpacked into: its file name without the last extension
// (D112_07.zip gives D112_07; a name whose only leading dots precede the extension, such as
// .zip, is used whole).
QString folder_arhiva(const QString& fisier);

// The folder names of an entry's name once made safe: "/" and "\" separate; a drive or UNC
// prefix, empty, "." and ".." components are dropped; : < > | " ? * become "_"; trailing dots
// and blanks are removed and components left empty dropped. Nothing of it can leave the
// folder it is joined to.
QStringList nume_sigur(const QString& nume_intrare);

// What became of an archive: handled (unpacked, or nothing to do), deferred (it was being
// written, as a document to copy would be: nothing of it is shown and the next cycle tries
// again), or failed with the one-line description of the failure that ended its handling.
struct ZipOutcome {
    bool deferred = false;
    std::optional<QString> failure;
};

// Unpacks the archive `arhiva` (file name `fisier`) into its folder beside where it would have
// been copied into `dest_folder`, unless that folder holds something already. Each entry
// extracted is logged as "✔️ [{firma}] Extras: {fisier} → {name}" and counted, a file once
// published with the run's copies (CopyBatch). `fisiere_dest`, the names that the listing of
// `dest_folder` found, only tells whether the archive's folder is worth looking into: the
// outcome is the same whatever it holds.
ZipOutcome aplica_regula_zip(RunOutput& out, const QString& arhiva, const QString& fisier,
                             const QString& dest_folder, const PresenceSet& fisiere_dest,
                             const QString& firma);

}  // namespace arvesto
