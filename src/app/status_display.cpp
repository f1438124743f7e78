#include "app/status_display.h"

#include "app/colors.h"

namespace arvesto {

StatusDisplay idle_display() {
    return {COLORS.text_secondary, QStringLiteral("Inactiv")};
}

StatusDisplay status_display(ModuleState state, const QString& message) {
    switch (state) {
        case ModuleState::Running:
            return {COLORS.warning, QStringLiteral("⚙️ Sincronizare...")};
        case ModuleState::Success:
            return {COLORS.success, QStringLiteral("✅ Finalizat")};
        case ModuleState::Error:
            return {COLORS.error, QStringLiteral("❌ ") + message};
        case ModuleState::Stopped:
            return {COLORS.text_secondary, QStringLiteral("⏹ Oprit")};
    }
    return idle_display();
}

}  // namespace arvesto
