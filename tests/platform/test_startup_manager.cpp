#include "platform/startup_launcher.h"
#include "platform/startup_manager.h"

#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace arvesto;
using arvesto::test::ScopedEnv;

namespace {

// A file that cannot be opened gives an empty string instead of an error, which lets
// entry_starts_the_program poll for a marker that is not there yet.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The argument goes in as it stands, so callers pass an Exec value that is already escaped. Key
// order and the final newline count, because results are compared byte for byte.
std::string entry_for(const std::string& exec) {
    return "[Desktop Entry]\nType=Application\nName=Arvesto\nExec=" + exec + "\nTerminal=false\n";
}

// What desktop-file-validate says of the entry; empty when it accepts it.
QString validation_errors(const QString& desktop_file) {
    QProcess validate;
    validate.start("desktop-file-validate", {desktop_file});
    // A validator that cannot start or runs past 30 seconds gives a non-empty text, so the calling
    // test fails instead of passing unchecked.
    if (!validate.waitForFinished(30000)) return "desktop-file-validate did not run";
    const QString output = QString::fromUtf8(validate.readAll());
    return validate.exitCode() == 0 && !output.contains("error") ? QString() : output;
}

}  // namespace

class StartupManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The unset rows pass a null QByteArray and the empty row a non-null one. The two compare
    // equal in Qt, so merging them would lose a case.
    void startup_folder_data() {
        QTest::addColumn<QByteArray>("config_home");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("folder");
        QTest::newRow("config home")
            << QByteArray("/x/cfg") << QByteArray("/home/ana") << "/x/cfg/autostart";
        QTest::newRow("unset config home")
            << QByteArray() << QByteArray("/home/ana") << "/home/ana/.config/autostart";
        QTest::newRow("empty config home")
            << QByteArray("") << QByteArray("/home/ana") << "/home/ana/.config/autostart";
        QTest::newRow("relative config home ignored")
            << QByteArray("cfg") << QByteArray("/home/ana") << "/home/ana/.config/autostart";
        // With neither variable to use, the result is an empty path, not a relative
        // ".config/autostart".
        QTest::newRow("nothing to go by") << QByteArray() << QByteArray() << "";
    }
    void startup_folder() {
        QFETCH(QByteArray, config_home);
        QFETCH(QByteArray, home);
        QFETCH(QString, folder);
        const ScopedEnv set_config("XDG_CONFIG_HOME", config_home);
        const ScopedEnv set_home("HOME", home);
        QCOMPARE(QString::fromStdString(StartupManager::get_startup_path().native()), folder);
        // An empty folder must give an empty launcher path too; plain joining would give
        // "/arvesto.desktop" in the root.
        const QString launcher = folder.isEmpty() ? QString() : folder + "/arvesto.desktop";
        QCOMPARE(QString::fromStdString(StartupManager::get_shortcut_path().native()), launcher);
    }

    // Each path the user's system may hold comes through the two quoting layers of the Exec
    // line: a quoted argument ("\\", "\"", "$" and "`" escaped, "%" doubled), then the string
    // escapes (every backslash doubled).
    void entry_bytes_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        // In the file this reads sh -c "sleep 300; exec \\"\\$0\\"". Undoing the string escapes
        // halves the backslashes, undoing the quoting removes the rest, and the shell gets: sleep
        // 300; exec "$0". The program path follows as the next argument and becomes $0, so the
        // shell never parses it as script text.
        const QString sh = "sh -c \"sleep 300; exec \\\\\"\\\\$0\\\\\"\" ";
        QTest::newRow("plain") << "/usr/bin/arvesto" << sh + "\"/usr/bin/arvesto\"";
        QTest::newRow("blanks") << "/opt/Arvesto Birou/arvesto"
                                << sh + "\"/opt/Arvesto Birou/arvesto\"";
        // A single "%" would start a field code in an Exec line, hence the doubling.
        QTest::newRow("percent") << "/opt/100%/arvesto" << sh + "\"/opt/100%%/arvesto\"";
        QTest::newRow("dollar and backtick")
            << "/opt/$HOME/`id`/arvesto" << sh + "\"/opt/\\\\$HOME/\\\\`id\\\\`/arvesto\"";
        QTest::newRow("quote") << "/opt/a\"b/arvesto" << sh + "\"/opt/a\\\\\"b/arvesto\"";
        // One backslash in the path becomes two by the argument quoting and four by the string
        // escapes; the literal shows eight because C++ halves them again.
        QTest::newRow("backslash") << "/opt/a\\b/arvesto" << sh + "\"/opt/a\\\\\\\\b/arvesto\"";
        QTest::newRow("romanian letters")
            << "/home/ștefan/é/arvesto" << sh + "\"/home/ștefan/é/arvesto\"";
        // A line break takes just the string escape, a backslash and an "n", which keeps the Exec
        // value on one line.
        QTest::newRow("line break") << "/opt/a\nb/arvesto" << sh + "\"/opt/a\\nb/arvesto\"";
    }
    void entry_bytes() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        const std::optional<std::string> bytes =
            platform::launcher_bytes(program.toStdString(), 300);
        QVERIFY(bytes);
        QCOMPARE(QString::fromStdString(*bytes),
                 QString::fromStdString(entry_for(exec.toStdString())));

        QTemporaryDir folder;
        const QString file = folder.filePath("arvesto.desktop");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes->data(), static_cast<qint64>(bytes->size()));
        // Closing flushes the buffered bytes, so the validator, a separate process, reads the
        // whole entry.
        out.close();
        const QString errors = validation_errors(file);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    void refuses_what_an_entry_cannot_hold_data() {
        QTest::addColumn<QByteArray>("program");
        // The byte E9 opens a three-byte UTF-8 sequence, and the "/" after it cannot continue one.
        QTest::newRow("not UTF-8") << QByteArray("/opt/caf\xe9/arvesto");
        // The literal is split because a hex escape takes in following hex digits: "\x01b" would
        // be read as one character.
        QTest::newRow("control character") << QByteArray(
            "/opt/a\x01"
            "b/arvesto");
        // C8 opens a two-byte sequence and the string ends before its second byte.
        QTest::newRow("cut UTF-8 sequence") << QByteArray("/opt/\xc8");
    }
    void refuses_what_an_entry_cannot_hold() {
        QFETCH(QByteArray, program);
        QVERIFY(!platform::launcher_bytes(program.toStdString(), 300));
    }

    // The entry really starts the program, with its odd path intact, when the desktop runs it.
    void entry_starts_the_program() {
        QTemporaryDir root;
        // One folder name holds blanks, percent, dollar, quotes, backticks and a backslash, so the
        // escapes have to work together.
        const QString folder = root.filePath("Arvesto 100% $HOME \"x\" `y` a\\b");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + "/arvesto";
        const QString marker = root.filePath("started");
        QFile probe(program);
        QVERIFY(probe.open(QIODevice::WriteOnly));
        // The probe records the path it was started by and its argument count. It finds the marker
        // file through an inherited variable, so the command line stays as the entry gives it.
        probe.write("#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > \"$ARVESTO_PROBE\"\n");
        probe.close();
        // The entry's shell runs the path with exec, which needs the execute permission.
        QVERIFY(probe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner));

        const std::optional<std::string> bytes = platform::launcher_bytes(program.toStdString(), 0);
        QVERIFY(bytes);
        const QString entry = root.filePath("arvesto.desktop");
        QFile out(entry);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes->data(), static_cast<qint64>(bytes->size()));
        out.close();

        const QString gio = QStandardPaths::findExecutable("gio");
        QVERIFY2(!gio.isEmpty(), "gio (libglib2.0-bin) runs the entry as a desktop would");
        QProcess launch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ARVESTO_PROBE", marker);
        launch.setProcessEnvironment(environment);
        launch.start(gio, {"launch", entry});
        QVERIFY(launch.waitForFinished(30000));
        // gio may return before the shell has started the probe, so the marker is read repeatedly
        // for up to 15 seconds. The "|0" shows that no extra argument was passed.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(read_file(marker.toStdString())),
                                  program + "|0", 15000);
    }

    void enable_and_disable() {
        QTemporaryDir config_home;
        const ScopedEnv set_config("XDG_CONFIG_HOME", config_home.path().toUtf8());
        const std::filesystem::path launcher = StartupManager::get_shortcut_path();
        const std::filesystem::path folder = launcher.parent_path();

        // The autostart folder is the desktop's: a missing one is not made.
        QVERIFY(!StartupManager::enable_startup(5));
        QVERIFY(!std::filesystem::exists(folder));
        QVERIFY(!StartupManager::is_startup_enabled());
        QVERIFY(StartupManager::disable_startup());

        QVERIFY(QDir().mkpath(QString::fromStdString(folder.native())));
        QVERIFY(StartupManager::enable_startup(5));
        QVERIFY(StartupManager::is_startup_enabled());
        const std::string program = QCoreApplication::applicationFilePath().toStdString();
        const std::string sh = "sh -c \"sleep 300; exec \\\\\"\\\\$0\\\\\"\" \"";
        QCOMPARE(read_file(launcher), entry_for(sh + program + "\""));

        // Twice: one file, the last delay, no temporary left beside it.
        QVERIFY(StartupManager::enable_startup(0));
        QCOMPARE(read_file(launcher),
                 entry_for("sh -c \"sleep 0; exec \\\\\"\\\\$0\\\\\"\" \"" + program + "\""));
        QCOMPARE(QDir(QString::fromStdString(folder.native())).entryList(QDir::Files),
                 QStringList{"arvesto.desktop"});

        QVERIFY(StartupManager::disable_startup());
        QVERIFY(!StartupManager::is_startup_enabled());
        QVERIFY(StartupManager::disable_startup());

        // Seconds beyond the whole numbers: nothing written.
        QVERIFY(!StartupManager::enable_startup(std::numeric_limits<std::int64_t>::max() / 30));
        QVERIFY(!StartupManager::is_startup_enabled());
    }

    // A folder in the launcher's place can be neither replaced nor removed.
    void failures_answer_false() {
        QTemporaryDir config_home;
        const ScopedEnv set_config("XDG_CONFIG_HOME", config_home.path().toUtf8());
        QVERIFY(QDir().mkpath(config_home.filePath("autostart/arvesto.desktop")));
        QVERIFY(!StartupManager::enable_startup(5));
        QVERIFY(!StartupManager::disable_startup());
        // The folder still bears the launcher's name, so startup counts as enabled after both
        // failures.
        QVERIFY(StartupManager::is_startup_enabled());
        QCOMPARE(QDir(config_home.filePath("autostart"))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"arvesto.desktop"});
    }

    // Whatever has the launcher's name counts, as a desktop would run it.
    void any_file_of_the_name_counts() {
        QTemporaryDir config_home;
        const ScopedEnv set_config("XDG_CONFIG_HOME", config_home.path().toUtf8());
        QVERIFY(QDir().mkpath(config_home.filePath("autostart")));
        // The file is left empty: its content plays no part in the answer, and disabling removes
        // it although enable_startup did not write it.
        QFile other(config_home.filePath("autostart/arvesto.desktop"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(StartupManager::is_startup_enabled());
        QVERIFY(StartupManager::disable_startup());
        QVERIFY(!other.exists());
    }
};

// QCoreApplication::applicationFilePath needs an application object; this main provides one
// without requiring a display.
QTEST_GUILESS_MAIN(StartupManagerTest)
#include "test_startup_manager.moc"
