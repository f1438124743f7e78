/*
 * Turns a failure and the place where it arose into a text of several lines, from the run inwards
 * to the step, with the failure itself last.
 */
#include "sync/failure_report.h"

#include "platform/fs_error_text.h"
#include "settings/logger.h"

namespace arvesto {

Failure file_system_failure(const platform::FsError& error) {
    return {QStringLiteral("FileSystemError"), describe(error)};
}

Failure unexpected_failure(const QString& description) {
    return {QStringLiteral("UnexpectedError"), one_log_line(description)};
}

QString failure_report(const RunSite& site, const Failure& failure) {
    QString report = QStringLiteral("failure report (innermost last):\n");
    report += QStringLiteral("  in run %1\n").arg(site.run);
    // Levels not under way leave no line: with only `run` set, the report has three lines.
    if (!site.firma.isEmpty()) {
        report += QStringLiteral("  at company folder '%1'\n").arg(one_log_line(site.firma));
    }
    if (!site.luna.isEmpty()) {
        report += QStringLiteral("  at month folder '%1'\n").arg(one_log_line(site.luna));
    }
    if (!site.pas.isEmpty()) {
        report += QStringLiteral("  while %1\n").arg(site.pas);
    }
    // Both values go into one arg call, so a "%2" inside the first is not taken for a placeholder.
    report += QStringLiteral("%1: %2\n").arg(failure.kind, one_log_line(failure.description));
    return report;
}

}  // namespace arvesto
