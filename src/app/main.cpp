#include "app/arvesto_app.h"
#include "app/colors.h"
#include "app/single_window.h"
#include "app/startup_checks.h"
#include "platform/process_setup.h"
#include "settings/app_paths.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    arvesto::platform::prepare_process();
    QApplication app(argc, argv);
    // The window hides to the tray; only quit_app ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    arvesto::apply_dark_appearance(app);

    const arvesto::AppPaths paths = arvesto::AppPaths::from_environment();
    QString error;
    if (!arvesto::create_data_folders(paths, &error)) {
        const QByteArray line = (error + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    }

    // A second start on the same data folder shows the running window and ends.
    arvesto::SingleWindow single(paths.appdata_dir);
    if (!single.first()) {
        if (!single.show_running()) {
            const QByteArray line =
                QByteArrayLiteral("Arvesto rulează deja pentru acest folder de date.\n");
            std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        }
        return 0;
    }

    arvesto::ArvestoApp window(arvesto::AppSetup::standard(paths));
    single.on_show_request([&window] { window.show_window(); });
    QObject::connect(&window, &arvesto::ArvestoApp::ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    QTimer::singleShot(1000, &window, [&window] { arvesto::run_startup_checks(window); });
    return app.exec();
}
