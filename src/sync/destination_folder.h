#pragma once

// A destination folder made ready for a company's copies.

#include "sync/copy_batch.h"
#include "sync/presence.h"
#include "sync/run_output.h"

#include <QString>

#include <optional>

namespace arvesto {

// A destination folder made ready: listed when it is there, else created with its missing
// parents (not in a dry run). `present` holds the names present in it, the program's own
// temporaries left out; these are removed first by a run that may (may_remove_leftovers). Empty
// when the folder was made here (`made`: it was not there) or cannot be listed. With `parent_made`
// (its parent was made by this run, so it is most likely missing) it is created first and listed
// only when it was there after all. None, with the failure's description in `error`, when it is not
// there and cannot be created. The output's batch flushes first where its files would be met.
// Nothing is made unless `client`, the client folder it lies in, is still there: one renamed or
// removed during the run is not made anew under its old name.
struct DestFolder {
    PresenceSet present;
    bool made = false;
};
std::optional<DestFolder> open_destination(RunOutput& out, const QString& client,
                                           const QString& folder, bool parent_made, QString& error);

}  // namespace arvesto
