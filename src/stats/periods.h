#pragma once

#include "settings/text_rules.h"

#include <QString>
#include <QStringList>

namespace arvesto {

// The period labels of the statistics, in the order they are offered.
QStringList period_labels();

// The start of the period named by `label`, counted back from `now`: "Astăzi" today at
// midnight, "Ultima săptămână" / "Ultima lună" / "Ultimele 3 luni" now minus 7 / 30 / 90
// days (keeping the time of day and the fraction of a second), "An curent" 1 January at
// midnight, "Toate" and any other label 2020-01-01 00:00:00.
LocalDateTime period_start(const QString& label, LocalDateTime now);

}  // namespace arvesto
