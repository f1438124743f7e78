#include "settings/app_paths.h"
#include "settings/config_manager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace arvesto;

namespace {

QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// A reset in a running window: the program starts again with the arguments it was given (also
// those the toolkit takes for itself), this run ends, and the new run opens the wizard.
class RestartTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
#ifndef Q_OS_WIN
        // A display of its own that outlives the first run, for the run that replaces it.
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        QVERIFY2(!xvfb.isEmpty(), "Xvfb (package xvfb) runs the window on a virtual display");
        display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
        QVERIFY(display.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine(), 20000);
        display_name = QLatin1Char(':') + QString::fromLatin1(display.readLine()).trimmed();
#endif
    }
    void cleanupTestCase() {
        if (display.state() != QProcess::NotRunning) {
            display.terminate();
            display.waitForFinished(5000);
        }
    }

    void reset_restarts_into_the_wizard() {
        QTemporaryDir dir;
        const AppPaths paths =
            AppPaths::in_folder(QDir(dir.filePath("appdata")).filePath("Arvesto"));
        QVERIFY(create_data_folders(paths, nullptr));
        QFile settings(paths.config_file);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("{\"first_run\": false, \"folder_spv\": \"X:\\\\SPV\", \"extra\": 1}");
        settings.close();
        const QString log = dir.filePath("probe.log");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("APPDATA", dir.filePath("appdata"));
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("ARVESTO_PROBE_LOG", log);
        if (!display_name.isEmpty()) {
            environment.insert("DISPLAY", display_name);
            environment.insert("QT_QPA_PLATFORM", "xcb");
        }
        QProcess first;
        first.setProcessEnvironment(environment);
        // The new run inherits these: files outlive the first run, where pipes would close.
        first.setStandardOutputFile(dir.filePath("stdout.txt"));
        first.setStandardErrorFile(dir.filePath("stderr.txt"));
        const QStringList arguments = {"-style", "fusion", "alfa", "beta gama"};
        first.start(ARVESTO_RESTART_PROBE, arguments);
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);

        const QString run = "run|" + arguments.join('|') + "\n";
        QTRY_COMPARE_WITH_TIMEOUT(read_text(log), run + run + "wizard\n", 60000);
        SettingValue expected = ConfigManager::default_config(paths);
        expected["first_run"] = true;
        QCOMPARE(QString::fromStdString(ConfigManager(paths).snapshot().dump()),
                 QString::fromStdString(expected.dump()));
    }

private:
    QProcess display;
    QString display_name;
};

QTEST_GUILESS_MAIN(RestartTest)
#include "test_restart.moc"
