#pragma once

// What the tray tells a user whose window is hidden: one notification for each module that
// ends in error, at most one a module a cycle, and a tooltip saying when the last cycle ended
// and how it went.

#include "settings/modules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

namespace arvesto {

struct TrayNotice {
    QString title, text;
};

// The longest error text a notification shows; the card and the log keep the whole text.
inline constexpr qsizetype NOTICE_TEXT_LIMIT = 200;

// The notification of a module's error: the module's name and the error, shortened with "…".
TrayNotice error_notice(QStringView module_label, const QString& message);
// The tooltip after a cycle that ended at `ended` with errors in `failed` (module names, in
// cycle order); `completed` is false for a cycle a stop cut short.
QString cycle_tooltip(const QDateTime& ended, const QStringList& failed, bool completed);

// The notices of the cycle under way, on the UI thread.
class CycleNotices {
public:
    // A module's report: the notification to show, for the first error of the module in this
    // cycle while the window is hidden; none otherwise.
    std::optional<TrayNotice> module_reported(const QString& module, ModuleState state,
                                              const QString& message, bool window_hidden);
    // The cycle has ended: the tooltip to show from now on; the next cycle starts afresh.
    QString cycle_ended(const QDateTime& ended, bool completed);

private:
    std::set<QString> failed_modules;  // ids of the modules in error in this cycle
};

}  // namespace arvesto
