#include "app/accessible_texts.h"

namespace arvesto {

QString stat_figure_name(const QString& title, qint64 value) {
    return QStringLiteral("%1: %2").arg(title, QString::number(value));
}

QString entry_name(const QString& caption) {
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name.trimmed();
}

QString picker_name(const QString& caption) {
    QString field = entry_name(caption);
    if (const qsizetype example = field.indexOf(QStringLiteral(" (ex:")); example > 0)
        field.truncate(example);
    return QStringLiteral("Alege folderul: ") + field;
}

QString log_button_name(const QString& card_title) {
    return QStringLiteral("📂 Log: ") + card_title;
}

}  // namespace arvesto
