#include "app/cycle_notices.h"

#include "settings/app_identity.h"

namespace arvesto {

TrayNotice error_notice(QStringView module_label, const QString& message) {
    QString text = message;
    if (text.size() > NOTICE_TEXT_LIMIT) text = text.left(NOTICE_TEXT_LIMIT - 1) + u'…';
    return {QStringLiteral("%1: eroare la %2").arg(QLatin1StringView(APP_NAME), module_label),
            text};
}

QString cycle_tooltip(const QDateTime& ended, const QStringList& failed, bool completed) {
    const QString when = ended.toString(u"yyyy-MM-dd HH:mm");
    QString tip = QLatin1StringView(APP_NAME) + u'\n' +
                  (completed ? QStringLiteral("Ultimul ciclu s-a încheiat la %1").arg(when)
                             : QStringLiteral("Ultimul ciclu a fost oprit la %1").arg(when));
    if (!failed.isEmpty())
        tip += QStringLiteral(": erori la ") + failed.join(QStringLiteral(", "));
    else if (completed)
        tip += QStringLiteral(": fără erori");
    return tip;
}

std::optional<TrayNotice> CycleNotices::module_reported(const QString& module, ModuleState state,
                                                        const QString& message,
                                                        bool window_hidden) {
    const Module* found = find_module(module);
    if (found == nullptr || state != ModuleState::Error) return std::nullopt;
    const bool first = failed_modules.insert(module).second;
    if (!first || !window_hidden) return std::nullopt;
    return error_notice(found->label, message);
}

QString CycleNotices::cycle_ended(const QDateTime& ended, bool completed) {
    QStringList failed;
    for (const Module& module : modules()) {
        if (failed_modules.count(module.id_text()) != 0) failed.append(module.label.toString());
    }
    failed_modules.clear();
    return cycle_tooltip(ended, failed, completed);
}

}  // namespace arvesto
