#pragma once

#include "stats/log_stats.h"

#include <QString>

class QWidget;

namespace arvesto {

// The panels one refresh draws; each new, for the caller to place.
QWidget* make_message(const QString& text, int points, const QString& color);
QWidget* make_summary_panel(const StatisticsRecord& record, const QString& period,
                            const QString& firma);
QWidget* make_top_firme_panel(const StatisticsRecord& record);
QWidget* make_recent_panel(const StatisticsRecord& record);

}  // namespace arvesto
