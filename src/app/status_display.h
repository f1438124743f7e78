#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace arvesto {

// How a module's state shows on its card: one colour for the dot and the text.
struct StatusDisplay {
    QLatin1StringView color;
    QString text;
};

// "running", "success", "error" (with its message) and "stopped"; anything else is "Inactiv".
StatusDisplay status_display(QStringView state, const QString& message);

// What a card shows before its first report.
StatusDisplay idle_display();

}  // namespace arvesto
