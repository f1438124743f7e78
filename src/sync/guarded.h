#pragma once

// A module run's body guarded against every failure.

#include "sync/failure_report.h"
#include "sync/run_output.h"

#include <QString>

#include <functional>
#include <optional>

namespace arvesto {

// Calls `body`, answering an exception from it as the failure it stands for.
std::optional<Failure> guarded(const std::function<std::optional<Failure>()>& body);

// Runs the body of a module run, catching every failure: a failure that the body answers
// or an exception from below is logged as `prefix` followed by its report and reported as
// `error` with its description.
using RunBody = std::function<std::optional<Failure>(RunSite& site)>;
void run_guarded(RunOutput& out, const QString& run_name, const QString& prefix,
                 const RunBody& body);

}  // namespace arvesto
