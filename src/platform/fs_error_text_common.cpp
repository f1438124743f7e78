/*
 * Builds the one-line text of a file-system failure: label and code, the message with its
 * whitespace folded, then the escaped path if there is one.
 */
#include "platform/fs_error_text.h"

#include "platform/native_path.h"

namespace arvesto {

namespace {

#ifdef Q_OS_WIN
const QString code_label = QStringLiteral("WinError");
#else
const QString code_label = QStringLiteral("Errno");
#endif

// A path may hold line breaks on POSIX; they are shown escaped.
QString one_line_path(const platform::NativePath& path) {
    QString text = from_native(path);
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

}  // namespace

QString describe(const platform::FsError& error) {
    // The message goes in last and the path is formatted apart, so a "%1" in either is not taken
    // for a placeholder.
    QString text = QStringLiteral("[%1 %2] %3")
                       .arg(code_label)
                       .arg(error.code)
                       .arg(QString::fromStdString(error.message).simplified());
    if (!error.path.empty()) {
        text += QStringLiteral(": '%1'").arg(one_line_path(error.path));
    }
    return text;
}

}  // namespace arvesto
