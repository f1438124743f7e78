#pragma once

#include "sync/presence.h"
#include "sync/run_output.h"

#include <QString>

namespace arvesto {

// One file of the declarations or invoice run for `dest_folder`: an archive (a name ending in
// ".zip", letter case ignored) goes by the ZIP rule; any other file is copied unless its name
// is in `fisiere_dest`. A failure of either is logged as "❌ [{firma}] Eroare {fisier}: {e}".
void copy_or_unpack(RunOutput& out, const QString& source, const QString& fisier,
                    const QString& dest_folder, const PresenceSet& fisiere_dest,
                    const QString& firma);

}  // namespace arvesto
