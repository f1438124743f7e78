#include "sync/failure_report.h"

#include "platform/fs_error_text.h"

namespace arvesto {

namespace {

// A name inside the report stays on its own line.
QString one_line(QString text) {
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

}  // namespace

Failure file_system_failure(const platform::FsError& error) {
    return {QStringLiteral("FileSystemError"), describe(error)};
}

Failure unexpected_failure(const QString& description) {
    return {QStringLiteral("UnexpectedError"), one_line(description)};
}

QString failure_report(const RunSite& site, const Failure& failure) {
    QString report = QStringLiteral("failure report (innermost last):\n");
    report += QStringLiteral("  in run %1\n").arg(site.run);
    if (!site.firma.isEmpty()) {
        report += QStringLiteral("  at company folder '%1'\n").arg(one_line(site.firma));
    }
    if (!site.luna.isEmpty()) {
        report += QStringLiteral("  at month folder '%1'\n").arg(one_line(site.luna));
    }
    if (!site.pas.isEmpty()) {
        report += QStringLiteral("  while %1\n").arg(site.pas);
    }
    report += QStringLiteral("%1: %2\n").arg(failure.kind, one_line(failure.description));
    return report;
}

}  // namespace arvesto
