#pragma once

// What the module runs leave in the data folder for `arvesto-sync status`: status.json, the
// last end of each module's run, whichever program ran it.

#include "settings/app_paths.h"
#include "sync/module_outcome.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <map>
#include <optional>

namespace arvesto {

// status.json in the data folder.
QString run_record_file(const AppPaths& paths);

// The outcome as JSON: module, result ("success", "error" or "off"), ended, message and
// folder of an error, and the counts of a run that reached its summary.
nlohmann::ordered_json outcome_json(const ModuleOutcome& outcome);

// Puts the outcome of a run that ended in place of the module's earlier one. The record is
// written whole under a temporary name and renamed over the old one, so that a reader finds
// either; false when it cannot be written.
bool record_outcome(const AppPaths& paths, const ModuleOutcome& outcome);

// The outcome last recorded per module id: an empty map when no run has left one; none when
// the record cannot be read or parsed.
std::optional<std::map<QString, ModuleOutcome>> read_run_record(const AppPaths& paths);

}  // namespace arvesto
