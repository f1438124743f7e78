/*
 * Applies the platform's join rule to QString by passing both parts through as UTF-16.
 */
#include "platform/path_join.h"

#include "platform/path_rules.h"

namespace arvesto {

QString path_join(const QString& first, const QString& second) {
    return QString::fromStdU16String(
        platform::join_native_rule(first.toStdU16String(), second.toStdU16String()));
}

}  // namespace arvesto
