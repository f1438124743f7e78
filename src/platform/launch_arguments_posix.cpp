#include "platform/launch_arguments.h"

#include <QFile>

namespace arvesto::platform {

QStringList launch_arguments() {
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QStringList arguments;
    // Each argument ends in a null byte; the first is the program's name.
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\0'); end >= 0; end = bytes.indexOf('\0', start)) {
        arguments << QString::fromLocal8Bit(bytes.mid(start, end - start));
        start = end + 1;
    }
    if (!arguments.isEmpty()) arguments.removeFirst();
    return arguments;
}

}  // namespace arvesto::platform
