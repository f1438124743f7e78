#pragma once

// The walk of a month folder of the source, and the tests of its entries.

#include "platform/file_ops.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace arvesto {

// A folder entry that counts as a folder at the top levels of an archive: a folder, or a
// link to one.
bool is_folder_entry(const platform::DirEntry& entry);

// Whether the name ends in `suffix`, letter case ignored.
bool has_extension(const QString& name, const QString& suffix);

// The top-down, depth-first walk of a month folder: each folder's own document files (every
// file: a source holds no temporaries of the program) in listing order, then each sub-folder
// completely, in listing order. Links to folders are not followed; a folder that cannot be listed
// is passed over. `relative` is the folder's path below the month folder, empty for the month
// folder itself.
using WalkVisit =
    std::function<void(const QString& folder, const QString& relative, const QStringList& files)>;
void walk_month(const QString& month_folder, const WalkVisit& visit);

}  // namespace arvesto
