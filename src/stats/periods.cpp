/*
 * Maps a period label to the local time the period starts at, by exact text comparison, so a label
 * respelled in only one of the two functions falls through to the 2020 start.
 */
#include "stats/periods.h"

namespace arvesto {

QStringList period_labels() {
    return {QStringLiteral("Astăzi"),      QStringLiteral("Ultima săptămână"),
            QStringLiteral("Ultima lună"), QStringLiteral("Ultimele 3 luni"),
            QStringLiteral("An curent"),   QStringLiteral("Toate")};
}

LocalDateTime period_start(const QString& label, LocalDateTime now) {
    using namespace std::chrono;
    const local_days today = floor<days>(now);
    if (label == QStringLiteral("Astăzi")) return today;
    if (label == QStringLiteral("Ultima săptămână")) return now - days{7};
    // A fixed 30 days, not a calendar month: 31 March 10:00 gives 1 March 10:00.
    if (label == QStringLiteral("Ultima lună")) return now - days{30};
    if (label == QStringLiteral("Ultimele 3 luni")) return now - days{90};
    if (label == QStringLiteral("An curent"))
        return local_days{year_month_day{today}.year() / January / 1};
    return local_days{year{2020} / January / 1};
}

}  // namespace arvesto
