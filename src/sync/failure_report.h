#pragma once

#include "platform/file_ops.h"

#include <QString>

namespace arvesto {

// A failure that ends a module run: its kind and its one-line description.
struct Failure {
    QString kind;
    QString description;
};

// Where a module run is at a given moment; empty fields are not under way.
struct RunSite {
    QString run;    // the run's operation, such as sync_declaratii
    QString firma;  // the company folder
    QString luna;   // the month folder
    QString pas;    // the step, in a few words
};

// A file-system failure, described as the logs show it.
Failure file_system_failure(const platform::FsError& error);
// A failure that no rule of the run foresaw (an exception from below).
Failure unexpected_failure(const QString& description);

// The report of a failure: several lines naming where it arose, then one line with its kind
// and description, ending in a line break.
QString failure_report(const RunSite& site, const Failure& failure);

}  // namespace arvesto
