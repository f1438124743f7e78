// The desktop program as its entry builds it, with the reset pressed for it. Each run appends
// "run" and its arguments, "|" between them, to the file that ARVESTO_PROBE_LOG names. The run
// that finds no such file yet answers the reset's two boxes and presses the reset; a later run
// writes "wizard" once the first-run wizard holds the input, and ends.

#include "app/arvesto_app.h"
#include "app/colors.h"
#include "app/message_box.h"
#include "app/settings_tab.h"
#include "app/setup_wizard.h"
#include "platform/launch_arguments.h"
#include "platform/process_setup.h"
#include "settings/app_paths.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace {

void append_line(const QString& path, const QString& line) {
    QFile file(path);
    if (file.open(QIODevice::Append)) file.write((line + QLatin1Char('\n')).toUtf8());
}

}  // namespace

int main(int argc, char** argv) {
    arvesto::platform::prepare_process();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    arvesto::apply_dark_appearance(app);

    const QString log = qEnvironmentVariable("ARVESTO_PROBE_LOG");
    const bool first = !QFile::exists(log);
    append_line(log, (QStringList{QStringLiteral("run")} + arvesto::platform::launch_arguments())
                         .join(QLatin1Char('|')));

    const arvesto::AppPaths paths = arvesto::AppPaths::from_environment();
    arvesto::create_data_folders(paths, nullptr);
    arvesto::ArvestoApp window(arvesto::AppSetup::standard(paths));
    window.show();
    if (first) {
        QTimer::singleShot(300, &window, [&window] {
            arvesto::MessageBox::set_next_answer(QMessageBox::Yes);
            arvesto::MessageBox::set_next_answer(QMessageBox::Ok);
            // The Settings tab may still wait for the first paint on a slow display.
            window.create_other_tabs();
            window.settings_tab->reset_button->click();
        });
    } else {
        auto* watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [log] {
            if (qobject_cast<arvesto::SetupWizard*>(QApplication::activeModalWidget()) == nullptr)
                return;
            append_line(log, QStringLiteral("wizard"));
            // exit, not quit: quit would first close the window, which asks its close question.
            QCoreApplication::exit(0);
        });
        watch->start(100);
    }
    // A probe never outlives its test.
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(1); });
    return app.exec();
}
