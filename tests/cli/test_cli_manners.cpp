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
             {"config", "once", "run", "service", "status", "match", "stats", "--version"})
            QVERIFY2(result.out.contains(QStringLiteral("arvesto-sync ") + command), command);
        QVERIFY(data_folder_untouched());
    }

    void version() {
        const CliResult result = run_cli(appdata.path(), {"--version"});
        QCOMPARE(result.exit_code, 0);
        QCOMPARE(result.out, QStringLiteral("arvesto-sync 2.1.8\n"));
        QCOMPARE(result.err, QString());
    }

    // A command line that cannot be read: one line naming the mistake, then the same usage as
    // asked for, on standard error, before any settings are opened.
    void mistakes_are_named_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mistake");
        QTest::newRow("nothing") << QStringList{} << "a command is needed";
        QTest::newRow("unknown command") << QStringList{"bogus"} << "unknown command \"bogus\"";
        QTest::newRow("help in capitals") << QStringList{"--HELP"} << "unknown command \"--HELP\"";
        QTest::newRow("help with more")
            << QStringList{"--help", "once"} << "\"--help\" takes nothing after it";
        QTest::newRow("version with more")
            << QStringList{"--version", "x"} << "\"--version\" takes nothing after it";

        const QString ids = "(the ids: declaratii, facturi, spv, etransport)";
        QTest::newRow("once, unknown module")
            << QStringList{"once", "--module", "foo"} << "unknown module \"foo\" " + ids;
        QTest::newRow("once, module id in capitals")
            << QStringList{"once", "--module", "SPV"} << "unknown module \"SPV\" " + ids;
        QTest::newRow("once, module without id")
            << QStringList{"once", "--module"}
            << "--module needs a module id (declaratii, facturi, spv, etransport)";
        QTest::newRow("once, unknown option")
            << QStringList{"once", "--dry"} << "once takes no option \"--dry\"";
        QTest::newRow("once, module without --module")
            << QStringList{"once", "spv"} << "once takes a module as --module spv, not \"spv\"";
        QTest::newRow("once, bare argument")
            << QStringList{"once", "now"} << "once takes no argument \"now\"";
        const QString workers = "--workers takes a whole number of companies from 1 to 64, not ";
        QTest::newRow("once, no workers")
            << QStringList{"once", "--workers", "0"} << workers + "\"0\"";
        QTest::newRow("once, too many workers")
            << QStringList{"once", "--workers", "65"} << workers + "\"65\"";
        QTest::newRow("once, workers not a whole number")
            << QStringList{"once", "--workers", "+4"} << workers + "\"+4\"";
        QTest::newRow("once, workers without a count")
            << QStringList{"once", "--workers"}
            << "--workers needs a whole number of companies from 1 to 64";
        QTest::newRow("run with an argument")
            << QStringList{"run", "--dry-run"} << "run takes no option \"--dry-run\"";
        QTest::newRow("run, workers without a count")
            << QStringList{"run", "--workers"}
            << "--workers needs a whole number of companies from 1 to 64";
        QTest::newRow("run, workers out of range")
            << QStringList{"run", "--workers", "100"} << workers + "\"100\"";
        QTest::newRow("run, more after workers")
            << QStringList{"run", "--workers", "2", "x"} << "run takes no argument \"x\"";

        QTest::newRow("stats, unknown period")
            << QStringList{"stats", "--period", "Luna trecută"}
            << "unknown period \"Luna trecută\" (the periods: Astăzi, Ultima săptămână, Ultima "
               "lună, Ultimele 3 luni, An curent, Toate)";
        QTest::newRow("stats, unknown module")
            << QStringList{"stats", "--module", "facturi2"}
            << "unknown module \"facturi2\" (the labels: Toate, Declarații, eFacturi, SPV, "
               "e-Transport)";
        QTest::newRow("stats, since not a date")
            << QStringList{"stats", "--since", "2024-05-01"}
            << "--since takes a time as \"YYYY-MM-DD HH:MM:SS\", not \"2024-05-01\"";
        QTest::newRow("stats, since month 13")
            << QStringList{"stats", "--since", "2025-13-01 00:00:00"}
            << "--since takes a time as \"YYYY-MM-DD HH:MM:SS\", not \"2025-13-01 00:00:00\"";
        QTest::newRow("stats, since and period")
            << QStringList{"stats", "--since", "2024-05-01 00:00:00", "--period", "Toate"}
            << "--since and --period cannot both be given";
        QTest::newRow("stats, option twice")
            << QStringList{"stats", "--firma", "A", "--firma", "B"} << "--firma given twice";
        QTest::newRow("stats, value missing")
            << QStringList{"stats", "--firma"} << "--firma needs a value";
        QTest::newRow("stats, unknown option")
            << QStringList{"stats", "--all"} << "stats takes no option \"--all\"";
        QTest::newRow("stats, json twice")
            << QStringList{"stats", "--json", "--json"} << "--json given twice";

        QTest::newRow("service alone")
            << QStringList{"service"} << "service needs install, uninstall or run";
        QTest::newRow("service, unknown action")
            << QStringList{"service", "start"}
            << "service takes install, uninstall or run, not \"start\"";
        QTest::newRow("service install without data folder")
            << QStringList{"service", "install"}
            << "service install needs --appdata DIR, the folder of the service's data";
        QTest::newRow("service install, data folder without value")
            << QStringList{"service", "install", "--appdata"} << "--appdata needs a value";
        QTest::newRow("service install, password without account")
            << QStringList{"service", "install", "--appdata", "x", "--password", "p"}
            << "--password goes with --account";
        QTest::newRow("service install, no workers")
            << QStringList{"service", "install", "--appdata", "x", "--workers", "0"}
            << workers + "\"0\"";
        QTest::newRow("service install, data folder twice")
            << QStringList{"service", "install", "--appdata", "x", "--appdata", "y"}
            << "--appdata given twice";
        QTest::newRow("service run with an account")
            << QStringList{"service", "run", "--appdata", "x", "--account", "a"}
            << "service run takes no option \"--account\"";
        QTest::newRow("service uninstall with more") << QStringList{"service", "uninstall", "x"}
                                                     << "service uninstall takes no argument \"x\"";
        QTest::newRow("status, unknown option")
            << QStringList{"status", "--all"} << "status takes no option \"--all\"";
        QTest::newRow("config, unknown action")
            << QStringList{"config", "show"}
            << "config takes get KEY or set KEY VALUE, not \"show\"";
        QTest::newRow("config get without key")
            << QStringList{"config", "get"} << "config get needs a KEY";
        QTest::newRow("config set without value")
            << QStringList{"config", "set", "sync_spv"} << "config set needs a KEY and a VALUE";
        QTest::newRow("match without client folder")
            << QStringList{"match", "ALFA SRL"}
            << "match needs a SOURCE company folder name and at least one DEST client folder name";
    }

    void mistakes_are_named() {
        QFETCH(QStringList, args);
        QFETCH(QString, mistake);
        const CliResult result = run_cli(appdata.path(), args);
        QCOMPARE(result.exit_code, 2);
        QCOMPARE(result.out, QString());
        const qsizetype line_end = result.err.indexOf(QLatin1Char('\n'));
        QCOMPARE(result.err.left(line_end), "arvesto-sync: " + mistake);
        QCOMPARE(result.err.mid(line_end + 1), run_cli(appdata.path(), {"--help"}).out);
        QVERIFY(data_folder_untouched());
    }
};

QTEST_GUILESS_MAIN(TestCliManners)
#include "test_cli_manners.moc"
