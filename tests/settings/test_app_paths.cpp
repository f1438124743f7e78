/*
 * Checks how AppPaths derives the data folder from environment variables and how
 * create_data_folders makes it on disk. The table rows set the variables, from_environment reads
 * them, and the config file, log folder and version cache are then expected right below the
 * result. The creation tests leave the environment alone: they build paths with in_folder below
 * temporary folders and look at what appears on disk or at the error text.
 */
#include "settings/app_paths.h"

#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using arvesto::AppPaths;
using arvesto::test::ScopedEnv;

namespace {

#ifdef Q_OS_WIN
const QString SEPARATOR = QStringLiteral("\\");
#else
const QString SEPARATOR = QStringLiteral("/");
#endif
// The expected data folder of a table row that takes the system's folder.
const QString SYSTEM_FOLDER = QStringLiteral("<system>");

}  // namespace

// root lives as long as the test object, and QTemporaryDir removes it with its content at the end.
// The failure rows use a scratch folder of their own, so a blocking file from one row cannot
// disturb the next.
class TestAppPaths : public QObject {
    Q_OBJECT

    QTemporaryDir root;

private Q_SLOTS:
    void data_folder_from_environment_data() {
        QTest::addColumn<QString>("appdata");  // a null text: unset
        QTest::addColumn<QString>("config_home");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        const QString none;
#ifdef Q_OS_WIN
        // APPDATA, else the system's roaming application-data folder; a backslash joins.
        QTest::newRow("APPDATA first")
            << "C:\\a\\Roaming" << none << none << "C:\\a\\Roaming\\Arvesto";
        QTest::newRow("APPDATA with a backslash") << "C:\\a\\" << none << none << "C:\\a\\Arvesto";
        // A closing slash counts as a separator too, so no backslash follows it.
        QTest::newRow("APPDATA with a slash") << "C:/a/" << none << none << "C:/a/Arvesto";
        QTest::newRow("empty APPDATA counts as unset") << "" << none << none << SYSTEM_FOLDER;
        // XDG_CONFIG_HOME is set here to show that it has no say on Windows.
        QTest::newRow("no APPDATA") << none << "C:\\x" << none << SYSTEM_FOLDER;
#else
        QTest::newRow("APPDATA first") << "/a/Roaming"
                                       << "/x"
                                       << "/h"
                                       << "/a/Roaming/Arvesto";
        QTest::newRow("APPDATA with a slash") << "/a/"
                                              << "/x"
                                              << "/h"
                                              << "/a/Arvesto";
        QTest::newRow("XDG_CONFIG_HOME") << none << "/x"
                                         << "/h"
                                         << "/x/Arvesto";
        QTest::newRow("empty APPDATA counts as unset") << ""
                                                       << "/x"
                                                       << "/h"
                                                       << "/x/Arvesto";
        QTest::newRow("home folder") << none << none << "/h"
                                     << "/h/.config/Arvesto";
        // rel is not an absolute path, so it is passed over and HOME decides, as if the variable
        // were unset.
        QTest::newRow("relative XDG_CONFIG_HOME ignored") << none << "rel"
                                                          << "/h"
                                                          << "/h/.config/Arvesto";
        QTest::newRow("nothing known") << none << none << none << QString();
#endif
    }

    void data_folder_from_environment() {
        QFETCH(QString, appdata);
        QFETCH(QString, config_home);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        // The guards have names so that they last to the end of the function; a nameless one would
        // end at its semicolon, before from_environment reads the variables.
        const ScopedEnv a("APPDATA", appdata);
        const ScopedEnv x("XDG_CONFIG_HOME", config_home);
        const ScopedEnv h("HOME", home);
        const AppPaths paths = AppPaths::from_environment();
        if (expected == SYSTEM_FOLDER) {
            // The system's folder depends on the account, so just its tail can be checked. The
            // path found then becomes the expected one, which lets the file checks below serve
            // these rows too.
            QVERIFY2(paths.appdata_dir.endsWith(QStringLiteral("\\AppData\\Roaming\\Arvesto")),
                     qPrintable(paths.appdata_dir));
            expected = paths.appdata_dir;
        }
        QCOMPARE(paths.appdata_dir, expected);
        // With no variable to go by there is no data folder: creation has to fail with a message,
        // and the file paths are not compared.
        if (expected.isEmpty()) {
            QString error;
            QVERIFY(!arvesto::create_data_folders(paths, &error));
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(paths.config_file, expected + SEPARATOR + "config.json");
        QCOMPARE(paths.log_dir, expected + SEPARATOR + "logs");
        QCOMPARE(paths.version_cache_file, expected + SEPARATOR + "version_cache.json");
    }

    void folders_are_created_with_parents() {
        const AppPaths paths =
            AppPaths::in_folder(root.filePath(QStringLiteral("deep/Roaming/Arvesto")));
        QString error;
        QVERIFY2(arvesto::create_data_folders(paths, &error), qPrintable(error));
        QVERIFY(QFileInfo(paths.log_dir).isDir());
        QVERIFY2(arvesto::create_data_folders(paths, &error),
                 qPrintable(error));  // existing is fine
        QVERIFY(!QFileInfo::exists(paths.config_file));
    }

    // The rows put a regular file at three levels of the path: above the data folder, at the data
    // folder, and at the log folder inside it.
    void creation_failure_is_one_line_data() {
        QTest::addColumn<QString>("file_name");  // a regular file in the way
        QTest::addColumn<QString>("appdata_dir");
        QTest::newRow("parent is a file") << "blocker"
                                          << "blocker/Arvesto";
        QTest::newRow("data folder is a file") << "Arvesto"
                                               << "Arvesto";
        QTest::newRow("logs is a file") << "Arvesto/logs"
                                        << "Arvesto";
    }

    void creation_failure_is_one_line() {
        QFETCH(QString, file_name);
        QFETCH(QString, appdata_dir);
        QTemporaryDir scratch;
        // Makes the folders above the blocking file: Arvesto for Arvesto/logs, and nothing new for
        // blocker, whose parent is the scratch folder itself.
        QVERIFY(QDir().mkpath(QFileInfo(scratch.filePath(file_name)).path()));
        QFile blocker(scratch.filePath(file_name));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QString error;
        QVERIFY(!arvesto::create_data_folders(AppPaths::in_folder(scratch.filePath(appdata_dir)),
                                              &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!error.contains(QLatin1Char('\n')));
        // The message has to name the full path, so that a user can find the folder concerned.
        QVERIFY2(error.contains(scratch.path()), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_app_paths.moc"
