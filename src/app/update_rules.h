#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace arvesto {

// "Se descarcă: 5.0 MB / 10.0 MB": megabytes of 1048576 bytes, one decimal.
QString download_progress_text(std::int64_t received, std::int64_t size);
// "50%": the fraction in hundredths, cut to a whole number.
QString download_percent_text(double fraction);
// The first five entries, each "• {item}", one a line.
QString changelog_text(const QStringList& changelog);
// A version as the dialog shows it: "?" when there is none.
QString version_text(const std::optional<QString>& version);
// The update dialog on a screen of this size: at most 1000 × 600, 55 % × 75 % of the screen,
// centred.
QRect update_dialog_geometry(QSize screen);

}  // namespace arvesto
