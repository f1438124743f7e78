#pragma once

// The two roots of a run, listed.

#include "sync/failure_report.h"
#include "sync/run_output.h"

#include <QString>
#include <QStringList>

namespace arvesto {

struct Roots {
    QStringList firme;         // company folders of the source, in listing order
    QStringList destinatii_z;  // every entry name of the destination root, in listing order
};
enum class RootsOutcome { listed, run_ended, failed };
// Checks and lists the source root, lists the destination root (the lock's files left out),
// logs their counts and the hyphen line. A missing source or an unlistable destination is logged
// and reported here (run_ended); a source that exists but cannot be listed gives `failure`
// (failed).
RootsOutcome list_roots(RunOutput& out, const QString& folder_src, const QString& folder_dest,
                        Roots& roots, Failure& failure);

}  // namespace arvesto
