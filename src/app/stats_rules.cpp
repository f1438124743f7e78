/*
 * Text rules for the statistics view, kept free of widgets and state so that the same input gives
 * the same result. They build the title, shorten company names, order the recent lines and settle
 * the company box's text. The last two functions work as a pair: firma_choices puts TOATE first,
 * and complete_firma picks from that list.
 */
#include "app/stats_rules.h"

#include "stats/log_stats.h"

namespace arvesto {

QString stats_summary_title(const QString& period, const QString& firma) {
    QString title = QStringLiteral("📊 Rezumat - ") + period;
    if (firma != TOATE) title += QStringLiteral(" - ") + firma;
    return title;
}

QString firma_cell_text(const QString& name) {
    // Characters, not UTF-16 units: a letter beyond the BMP is never cut in half.
    qsizetype end = 0;
    // 49 plain letters followed by one emoji count as 50 characters but end at unit 51. A lone
    // surrogate counts as one.
    for (int taken = 0; taken < 50 && end < name.size(); ++taken) {
        end += (name.at(end).isHighSurrogate() && end + 1 < name.size() &&
                name.at(end + 1).isLowSurrogate())
                   ? 2
                   : 1;
    }
    return name.left(end);
}

QStringList recent_display_lines(const QStringList& recent) {
    QStringList lines;
    // With 250 lines `first` is 50, so indexes 249 down to 50 are taken; with 3 lines the negative
    // difference becomes 0.
    const qsizetype first = std::max<qsizetype>(0, recent.size() - 200);
    for (qsizetype i = recent.size() - 1; i >= first; --i) lines.append(recent.at(i));
    return lines;
}

QStringList firma_choices(const QStringList& all_firme) {
    return QStringList{TOATE} + sorted_firme(all_firme);
}

QString complete_firma(const QStringList& choices, const QString& current) {
    if (choices.contains(current)) return current;
    const QString wanted = current.toUpper();
    // List order decides between several matches. An empty text is contained in every entry and so
    // yields the first one.
    for (const QString& choice : choices) {
        if (choice.toUpper().contains(wanted)) return choice;
    }
    return TOATE;
}

}  // namespace arvesto
