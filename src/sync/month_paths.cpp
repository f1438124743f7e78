#include "sync/month_paths.h"

#include "platform/path_join.h"
#include "sync/months.h"

namespace arvesto {

std::optional<QString> month_destination(const QString& base, const QString& sablon,
                                         const QString& an_luna_path, QString& error) {
    const std::optional<QString> cale = cale_relativa(sablon, an_luna_path);
    if (!cale) {
        error = QStringLiteral("the destination template leads out of the client folder: '%1'")
                    .arg(sablon);
        return std::nullopt;
    }
    return path_join(base, *cale);
}

std::optional<QString> month_path(const QString& an, const QString& luna_nr, Failure& failure) {
    const std::optional<QString> luna = folder_luna(luna_nr);
    if (!luna) {
        failure = {QStringLiteral("MonthTextError"),
                   QStringLiteral("month text '%1' is no whole number").arg(luna_nr)};
        return std::nullopt;
    }
    return an_luna_path(an, *luna);
}

}  // namespace arvesto
