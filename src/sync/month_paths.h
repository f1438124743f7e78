#pragma once

// Where one month of a company goes at the destination.

#include "sync/failure_report.h"

#include <QString>

#include <optional>

namespace arvesto {

// The destination folder of one month: `base` joined with the template expanded for the
// month. Answers none, with `error` set, when the template would leave `base`.
std::optional<QString> month_destination(const QString& base, const QString& sablon,
                                         const QString& an_luna_path, QString& error);

// The month's path below a destination template, such as 2024\7 - IULIE; none, with `failure`
// set, when the month text is no whole number.
std::optional<QString> month_path(const QString& an, const QString& luna_nr, Failure& failure);

}  // namespace arvesto
