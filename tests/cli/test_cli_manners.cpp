// The answers of arvesto-sync that touch no settings: the usage asked for, the version, and the
// usage given for a command line it cannot read.
#include "support/sync_cli.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using arvesto::test::CliResult;
using arvesto::test::run_cli;

class TestCliManners : public QObject {
    Q_OBJECT

    QTemporaryDir appdata;

    // The data folder stays as it was: these answers open no session.
    bool data_folder_untouched() const { return QDir(appdata.path()).isEmpty(); }

private Q_SLOTS:
    void help_goes_to_standard_output_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
        QTest::newRow("help") << "help";
    }

    void help_goes_to_standard_output() {
        QFETCH(QString, word);
        const CliResult result = run_cli(appdata.path(), {word});
        QCOMPARE(result.exit_code, 0);
        QCOMPARE(result.err, QString());
        QVERIFY(result.out.startsWith(QStringLiteral("usage:\n")));
        for (const char* command :
             {"config", "once", "run", "service", "match", "stats", "--version"})
            QVERIFY2(result.out.contains(QStringLiteral("arvesto-sync ") + command), command);
        QVERIFY(data_folder_untouched());
    }

    void version() {
        const CliResult result = run_cli(appdata.path(), {"--version"});
        QCOMPARE(result.exit_code, 0);
        QCOMPARE(result.out, QStringLiteral("arvesto-sync 2.1.8\n"));
        QCOMPARE(result.err, QString());
    }

    // The same usage as asked for, on standard error.
    void usage_errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"sync"};
        QTest::newRow("help with more") << QStringList{"--help", "once"};
        QTest::newRow("version with more") << QStringList{"--version", "x"};
        QTest::newRow("help in capitals") << QStringList{"--HELP"};
        QTest::newRow("service alone") << QStringList{"service"};
        QTest::newRow("service unknown") << QStringList{"service", "start"};
        QTest::newRow("install without data folder") << QStringList{"service", "install"};
        QTest::newRow("install, option without value")
            << QStringList{"service", "install", "--appdata"};
        QTest::newRow("install, password without account")
            << QStringList{"service", "install", "--appdata", "x", "--password", "p"};
        QTest::newRow("install, no workers")
            << QStringList{"service", "install", "--appdata", "x", "--workers", "0"};
        QTest::newRow("run with an account")
            << QStringList{"service", "run", "--appdata", "x", "--account", "a"};
        QTest::newRow("uninstall with more") << QStringList{"service", "uninstall", "x"};
    }

    void usage_errors() {
        QFETCH(QStringList, args);
        const CliResult result = run_cli(appdata.path(), args);
        QCOMPARE(result.exit_code, 2);
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err, run_cli(appdata.path(), {"--help"}).out);
        QVERIFY(data_folder_untouched());
    }
};

QTEST_GUILESS_MAIN(TestCliManners)
#include "test_cli_manners.moc"
