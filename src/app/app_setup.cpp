#include "app/app_setup.h"

#include "sync/standard_cycle.h"

#include <QCoreApplication>
#include <QDir>
#include <QSystemTrayIcon>

namespace arvesto {

AppSetup AppSetup::standard(AppPaths paths) {
    AppSetup setup;
    setup.paths = std::move(paths);
    setup.icon_path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kelmora.png"));
    setup.cycle = standard_cycle();
    setup.parse = [](const ConfigManager& config, LocalDateTime start, const QString& module,
                     const QString& firma) { return parse_logs(config, start, module, firma); };
    setup.notify = [](QSystemTrayIcon* icon, const QString& title, const QString& text) {
        if (icon != nullptr) icon->showMessage(title, text, QSystemTrayIcon::Warning);
    };
    return setup;
}

}  // namespace arvesto
