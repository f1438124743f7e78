#include "support/small_disk.h"
#include "support/sync_cli.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using arvesto::test::CliResult;

// Runs `arvesto-sync config args...` with APPDATA pointing at `appdata`.
CliResult run_config(const QString& appdata, const QStringList& args) {
    return arvesto::test::run_cli(appdata, QStringList{QStringLiteral("config")} + args, 30000);
}

// A file that cannot be opened reads as empty, the same as a file without content.
QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Empty text fails too: there must be exactly one newline, and it must be the last character.
bool is_one_line(const QString& text) {
    return text.endsWith(QLatin1Char('\n')) && text.count(QLatin1Char('\n')) == 1;
}

}  // namespace

class TestCliConfig : public QObject {
    Q_OBJECT

    QTemporaryDir appdata;

    QString config_file() const { return appdata.filePath(QStringLiteral("Arvesto/config.json")); }

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so each row starts without
    // a config.json.
    void init() {
        QVERIFY(appdata.isValid());
        QDir(appdata.filePath(QStringLiteral("Arvesto"))).removeRecursively();
    }

    void set_writes_the_file_and_get_reads_it() {
        const CliResult set = run_config(appdata.path(), {"set", "folder_dest", "Z:\\"});
        QCOMPARE(set.exit_code, 0);
        QCOMPARE(set.err, QString());

        const QByteArray bytes = read_all(config_file());
        // Splitting at the line feed leaves the carriage return on each line but the last, which
        // is why the expected line ends in \r.
        const QList<QByteArray> lines = bytes.split('\n');
        // Setting one key writes the whole table: the opening brace, 28 keys and the closing brace
        // make 30 lines. A new default key changes this count and may shift the index below.
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines[7], QByteArray("    \"folder_dest\": \"Z:\\\\\",\r"));
        // The file ends at the brace, with no line break after it.
        QVERIFY(bytes.endsWith("\r\n}"));

        const CliResult get = run_config(appdata.path(), {"get", "folder_dest"});
        QCOMPARE(get.exit_code, 0);
        QCOMPARE(get.out, QStringLiteral("\"Z:\\\\\"\n"));
    }

    void values_take_the_type_of_the_default_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("boolean") << "first_run"
                                 << "false"
                                 << "false";
        QTest::newRow("whole number") << "sync_interval"
                                      << "600"
                                      << "600";
        QTest::newRow("negative whole number") << "start_delay_minutes"
                                               << "-1"
                                               << "-1";
        // The default of this key is text, so 2024.07 is not turned into a number.
        QTest::newRow("text") << "luna_minima_spv"
                              << "2024.07"
                              << "\"2024.07\"";
        QTest::newRow("text that looks like a number") << "folder_spv"
                                                       << "15"
                                                       << "\"15\"";
        // A key without a default has no type to follow, so even the word true is stored as text.
        QTest::newRow("key outside the table") << "extra"
                                               << "true"
                                               << "\"true\"";
        QTest::newRow("Romanian text") << "dest_spv" << QString::fromUtf8("Ieșiri\\{AN_LUNA}")
                                       << QString::fromUtf8("\"Ieșiri\\\\{AN_LUNA}\"");
    }

    void values_take_the_type_of_the_default() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QCOMPARE(run_config(appdata.path(), {"set", key, value}).exit_code, 0);
        const CliResult get = run_config(appdata.path(), {"get", key});
        QCOMPARE(get.exit_code, 0);
        QCOMPARE(get.out, stored + QLatin1Char('\n'));
    }

    void listing_shows_path_then_every_key() {
        // A key outside the table shows that the listing covers what the file holds, not just the
        // defaults.
        QCOMPARE(run_config(appdata.path(), {"set", "zz_extra", "x"}).exit_code, 0);
        const CliResult list = run_config(appdata.path(), {});
        QCOMPARE(list.exit_code, 0);
        const QStringList lines = list.out.split(QLatin1Char('\n'));
        // The path, 28 default keys plus zz_extra, and the empty piece that split leaves after the
        // final newline: 31 in all.
        QCOMPARE(lines.size(), 1 + 29 + 1);
#ifdef Q_OS_WIN
        // The data folder's parts are joined with backslashes below APPDATA.
        QCOMPARE(lines[0], appdata.path() + QStringLiteral("\\Arvesto\\config.json"));
#else
        QCOMPARE(lines[0], config_file());
#endif
        QCOMPARE(lines[1], QStringLiteral("version: \"2.1.8\""));
        QCOMPARE(lines[25], QStringLiteral("sync_interval: 900"));
        QCOMPARE(lines[28], QStringLiteral("start_minimized: false"));
        QCOMPARE(lines[29], QStringLiteral("zz_extra: \"x\""));
        QCOMPARE(lines[30], QString());
    }

    void refused_values_leave_the_file_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Only the exact words true and false pass for a boolean, as the next rows show: neither 1
        // nor a capital letter will do.
        QTest::newRow("boolean as yes") << "sync_spv"
                                        << "yes";
        QTest::newRow("boolean as 1") << "start_minimized"
                                      << "1";
        QTest::newRow("boolean in capitals") << "first_run"
                                             << "True";
        QTest::newRow("number as words") << "sync_interval"
                                         << "abc";
        QTest::newRow("fraction") << "sync_interval"
                                  << "1.5";
        QTest::newRow("empty number") << "start_delay_minutes"
                                      << "";
        QTest::newRow("number with blanks") << "sync_interval"
                                            << " 60";
        // Twenty nines are more than a 64-bit integer can hold, so the value must be refused
        // rather than wrapped or clamped.
        QTest::newRow("number too large") << "sync_interval"
                                          << "99999999999999999999";
    }

    void refused_values_leave_the_file() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // A good save first gives the file known content; the comparison at the end then shows
        // that the refusal did not rewrite it.
        QCOMPARE(run_config(appdata.path(), {"set", "folder_dest", "D:\\"}).exit_code, 0);
        const QByteArray before = read_all(config_file());

        const CliResult refused = run_config(appdata.path(), {"set", key, value});
        QCOMPARE(refused.exit_code, 1);
        QVERIFY2(is_one_line(refused.err), qPrintable(refused.err));
        QCOMPARE(read_all(config_file()), before);
    }

    // A value the program could not use as meant is stored all the same, with one line of
    // warning; a usable one says nothing.
    void limits_warn_but_store_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("warned");
        QTest::newRow("month in words") << "luna_minima_spv"
                                        << "iulie 2024"
                                        << "\"iulie 2024\"" << true;
        QTest::newRow("month first") << "luna_minima_facturi"
                                     << "07.2024"
                                     << "\"07.2024\"" << true;
        QTest::newRow("negative interval") << "sync_interval"
                                           << "-60"
                                           << "-60" << true;
        QTest::newRow("interval beyond a week") << "sync_interval"
                                                << "604801"
                                                << "604801" << true;
        QTest::newRow("negative delay") << "start_delay_minutes"
                                        << "-3"
                                        << "-3" << true;
        QTest::newRow("delay beyond timeout's") << "start_delay_minutes"
                                                << "1667"
                                                << "1667" << true;
        QTest::newRow("month") << "luna_minima_spv"
                               << "2024.07"
                               << "\"2024.07\"" << false;
        QTest::newRow("every month") << "luna_minima_spv"
                                     << ""
                                     << "\"\"" << false;
        QTest::newRow("a week") << "sync_interval"
                                << "604800"
                                << "604800" << false;
        QTest::newRow("no delay") << "start_delay_minutes"
                                  << "0"
                                  << "0" << false;
    }
    void limits_warn_but_store() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QFETCH(bool, warned);
        const CliResult set = run_config(appdata.path(), {"set", key, value});
        QCOMPARE(set.exit_code, 0);
        if (warned) {
            QVERIFY2(is_one_line(set.err), qPrintable(set.err));
            QVERIFY2(set.err.contains(QStringLiteral("warning: ") + key), qPrintable(set.err));
        } else {
            QCOMPARE(set.err, QString());
        }
        QCOMPARE(run_config(appdata.path(), {"get", key}).out, stored + QLatin1Char('\n'));
    }

    // A hand-edited file with a comma missing gives the defaults; the save keeps it first and
    // says so.
    void unreadable_file_is_kept_before_the_save() {
        QVERIFY(QDir().mkpath(appdata.filePath(QStringLiteral("Arvesto"))));
        const QByteArray broken = "{\"folder_dest\": \"K:\\\\\" \"first_run\": false}";
        QFile file(config_file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(broken);
        file.close();

        const CliResult set = run_config(appdata.path(), {"set", "folder_spv", "S:\\"});
        QCOMPARE(set.exit_code, 0);
        QVERIFY2(is_one_line(set.err), qPrintable(set.err));
        const QString kept = config_file() + QStringLiteral(".bak");
        QVERIFY2(set.err.contains(QDir::toNativeSeparators(kept)), qPrintable(set.err));
        QCOMPARE(read_all(kept), broken);
        QCOMPARE(run_config(appdata.path(), {"get", "folder_dest"}).out, "\"\"\n");

        const CliResult again = run_config(appdata.path(), {"set", "folder_spv", "T:\\"});
        QCOMPARE(again.err, QString());
        QCOMPARE(read_all(kept), broken);
    }

    void failed_save_is_reported() {
        // The folder takes the name of the settings file, so the save has no way to put a file
        // there, whatever rights the test runs with.
        QVERIFY(QDir().mkpath(config_file()));  // a folder where the file should be
        const CliResult outcome = run_config(appdata.path(), {"set", "folder_dest", "Z:\\"});
        QCOMPARE(outcome.exit_code, 1);
        QVERIFY2(is_one_line(outcome.err), qPrintable(outcome.err));
        QVERIFY(QFileInfo(config_file()).isDir());
    }

    void save_on_a_full_disk_is_reported_and_keeps_the_file() {
        arvesto::test::SmallDisk disk;
        // The small disk cannot be mounted everywhere; the test is then skipped with the reason
        // instead of failing.
        if (!disk.mounted()) QSKIP(qPrintable(disk.reason()));
        const QString file = disk.path() + QStringLiteral("/Arvesto/config.json");
        // The first save must come before the disk is filled, as it creates the folder and the old
        // file that has to survive.
        QCOMPARE(run_config(disk.path(), {"set", "sync_interval", "60"}).exit_code, 0);
        const QByteArray old_bytes = read_all(file);
        QVERIFY(disk.fill());

        // 61 is as long as 60, so the new content needs no more room than the old; a save that
        // wrote straight over the old file could go unnoticed by size alone, hence the byte
        // comparison.
        const CliResult outcome = run_config(disk.path(), {"set", "sync_interval", "61"});
        QCOMPARE(outcome.exit_code, 1);
        QVERIFY2(is_one_line(outcome.err), qPrintable(outcome.err));
        QCOMPARE(read_all(file), old_bytes);
        // Hidden files are listed as well, so a temporary file left behind by the failed save
        // would show up here.
        QCOMPARE(
            QDir(disk.path() + QStringLiteral("/Arvesto")).entryList(QDir::Files | QDir::Hidden),
            QStringList{"config.json"});
    }

    void absent_key_is_reported() {
        const CliResult outcome = run_config(appdata.path(), {"get", "no_such_key"});
        QCOMPARE(outcome.exit_code, 1);
        // Standard output stays empty, so a script reading it cannot take the message for a value.
        QCOMPARE(outcome.out, QString());
        QVERIFY2(is_one_line(outcome.err), qPrintable(outcome.err));
    }

    void usage_errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("get without key") << QStringList{"get"};
        QTest::newRow("get with two keys") << QStringList{"get", "a", "b"};
        QTest::newRow("set without value") << QStringList{"set", "folder_dest"};
        QTest::newRow("set with extra") << QStringList{"set", "a", "b", "c"};
        QTest::newRow("unknown sub-verb") << QStringList{"show"};
    }

    void usage_errors() {
        QFETCH(QStringList, args);
        const CliResult outcome = run_config(appdata.path(), args);
        QCOMPARE(outcome.exit_code, 2);
        QVERIFY(outcome.err.contains(QStringLiteral("config")));
        // A command line that cannot be read must be turned down before any settings are written.
        QVERIFY(!QFileInfo::exists(config_file()));
    }

    void data_folder_that_cannot_be_created() {
        // A plain file is passed as APPDATA, so no Arvesto folder can be created below it. init
        // does not remove this file, but it lies outside the Arvesto folder the other tests use.
        QFile blocker(appdata.filePath(QStringLiteral("a_file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const CliResult outcome = run_config(blocker.fileName(), {});
        // Only failure is required here, not a particular code.
        QVERIFY(outcome.exit_code != 0);
        QCOMPARE(outcome.out, QString());
        QVERIFY2(is_one_line(outcome.err), qPrintable(outcome.err));
    }
};

QTEST_GUILESS_MAIN(TestCliConfig)
#include "test_cli_config.moc"
