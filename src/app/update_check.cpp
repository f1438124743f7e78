#include "app/update_check.h"

#include "app/arvesto_app.h"
#include "settings/app_identity.h"
#include "settings/config_manager.h"

#include <QPointer>
#include <QSystemTrayIcon>

namespace arvesto {

void run_update_check(ArvestoApp& app, const UpdateCheckSetup& setup) {
    UpdateChecker checker(QString::fromLatin1(APP_VERSION),
                          app.config_manager->paths().version_cache_file, setup.endpoint,
                          setup.trust);
    if (!checker.check_for_updates().first) return;

    const QPointer<ArvestoApp> window(&app);
    UpdateDialogSetup dialog_setup = setup.dialog;
    dialog_setup.hide_tray = [window] {
        if (window && window->tray_icon != nullptr) window->tray_icon->hide();
    };
    UpdateDialog dialog(&app, checker.update_info(), std::move(dialog_setup));
    dialog.exec();
    if (window.isNull()) return;
    if (checker.force_update && dialog.result != QStringLiteral("update")) app.quit_app();
}

void run_update_check(ArvestoApp& app) {
    if (update_check_wanted()) run_update_check(app, UpdateCheckSetup{});
}

}  // namespace arvesto
