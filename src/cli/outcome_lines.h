#pragma once

// How the command line words the end of a module run.

#include "sync/module_outcome.h"

#include <QString>

#include <vector>

namespace arvesto::cli {

// The number with a comma between groups of three digits: 2,656.
QString grouped(int number);
// An error's message with the folder it concerns: "Folder neconfigurat sau inexistent
// (folder_facturi: /srv/arhive/facturi)", or "(folder_facturi is not set)".
QString error_text(const ModuleOutcome& outcome);
// once's line: "<id>: success" or "<id>: error: <error_text>".
QString status_line(const ModuleOutcome& outcome);
// run's line: "<id>: 2,656 copied" or "<id>: error: <error_text>".
QString count_line(const ModuleOutcome& outcome);
// A whole cycle in one line, for a service manager's status: "declaratii 40 copied,
// facturi error, spv 16 copied, etransport off".
QString cycle_summary(const std::vector<ModuleOutcome>& outcomes);
// Whether a module run of the cycle ended in error.
bool any_error(const std::vector<ModuleOutcome>& outcomes);

}  // namespace arvesto::cli
