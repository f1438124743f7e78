#include "cli/outcome_lines.h"

#include <QStringList>

#include <algorithm>

namespace arvesto::cli {

QString grouped(int number) {
    QString digits = QString::number(number < 0 ? -static_cast<qint64>(number) : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

QString error_text(const ModuleOutcome& outcome) {
    if (outcome.folder_key.isEmpty()) return outcome.message;
    if (outcome.folder.isEmpty())
        return QStringLiteral("%1 (%2 is not set)").arg(outcome.message, outcome.folder_key);
    return QStringLiteral("%1 (%2: %3)").arg(outcome.message, outcome.folder_key, outcome.folder);
}

QString status_line(const ModuleOutcome& outcome) {
    if (outcome.state == ModuleState::Error)
        return outcome.module + QStringLiteral(": error: ") + error_text(outcome);
    return outcome.module + QStringLiteral(": ") + module_state_text(ModuleState::Success);
}

QString count_line(const ModuleOutcome& outcome) {
    if (outcome.state == ModuleState::Error) return status_line(outcome);
    const int copied = outcome.counts ? outcome.counts->copied : 0;
    return outcome.module + QStringLiteral(": ") + grouped(copied) + QStringLiteral(" copied");
}

QString cycle_summary(const std::vector<ModuleOutcome>& outcomes) {
    QStringList parts;
    for (const ModuleOutcome& outcome : outcomes) {
        if (!outcome.state)
            parts.append(outcome.module + QStringLiteral(" off"));
        else if (outcome.state == ModuleState::Error)
            parts.append(outcome.module + QStringLiteral(" error"));
        else
            parts.append(outcome.module + QLatin1Char(' ') +
                         grouped(outcome.counts ? outcome.counts->copied : 0) +
                         QStringLiteral(" copied"));
    }
    return parts.join(QStringLiteral(", "));
}

bool any_error(const std::vector<ModuleOutcome>& outcomes) {
    return std::any_of(outcomes.begin(), outcomes.end(), [](const ModuleOutcome& outcome) {
        return outcome.state == ModuleState::Error;
    });
}

}  // namespace arvesto::cli
