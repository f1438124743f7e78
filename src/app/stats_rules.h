#pragma once

#include <QString>
#include <QStringList>

namespace arvesto {

inline const QString TOATE = QStringLiteral("Toate");

// "📊 Rezumat - {period}", followed by " - {firma}" unless the company is "Toate".
QString stats_summary_title(const QString& period, const QString& firma);

// What the top-10 table shows of a company name: its first 50 characters.
QString firma_cell_text(const QString& name);

// The lines the recent panel shows: the 200 newest of `recent` (oldest first), newest first.
QStringList recent_display_lines(const QStringList& recent);

// The company box's list after a refresh: "Toate", then the companies by upper-case form.
QStringList firma_choices(const QStringList& all_firme);

// The box's text after a refresh: `current` when it is listed, else the first entry whose
// upper-case form contains the upper-case `current`, else "Toate".
QString complete_firma(const QStringList& choices, const QString& current);

}  // namespace arvesto
