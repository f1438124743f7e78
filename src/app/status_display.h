#pragma once

#include "settings/modules.h"

#include <QLatin1StringView>
#include <QString>

namespace arvesto {

// How a module's state shows on its card: one colour for the dot and the text.
struct StatusDisplay {
    QLatin1StringView color;
    QString text;
};

// The card for a module's reported state; only an error's shows its message.
StatusDisplay status_display(ModuleState state, const QString& message);

// What a card shows before its first report.
StatusDisplay idle_display();

}  // namespace arvesto
