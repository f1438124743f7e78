// arvesto-sync status: the last end of each module's run, as the runs leave it in the data
// folder.
#include "support/sync_cli.h"
#include "sync/destination_lock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using arvesto::test::CliOffice;
using Json = nlohmann::ordered_json;

namespace {

const QString FIRMA = QStringLiteral("ALFA CONSTRUCT SRL 12345678");

// A JSON value as the test compares it: a text as itself, anything else as its JSON.
QString shown(const nlohmann::ordered_json& value) {
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

Json status_json(const CliOffice& office, int expected_exit) {
    const CliOffice::Result result =
        office.run({QStringLiteral("status"), QStringLiteral("--json")});
    if (result.exit_code != expected_exit) {
        qWarning("status exited %d: %s", result.exit_code, qPrintable(result.err));
        return nullptr;
    }
    return Json::parse(result.out.toStdString(), nullptr, false);
}

}  // namespace

class TestCliStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void afterACycleAndAfterAnError();
    void unreadableRecord();
    void lockWhileHeld();
};

void TestCliStatus::afterACycleAndAfterAnError() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    QVERIFY(arvesto::test::write_file(office.archive(QStringLiteral("declaratii")) +
                                          QLatin1Char('/') + FIRMA +
                                          QStringLiteral("/2025.01/D300/a.pdf"),
                                      "%PDF a"));
    QVERIFY(QDir().mkpath(office.dest() + QStringLiteral("/ALFA CONSTRUCT SRL")));
    office.set("sync_etransport", false);
    QVERIFY(office.write_settings());

    // Before any run: every module, none with a last run.
    const Json before = status_json(office, 0);
    QVERIFY(before.is_object());
    QCOMPARE(QDir::fromNativeSeparators(shown(before["data_folder"])),
             office.appdata() + QStringLiteral("/Arvesto"));
    QCOMPARE(before["modules"].size(), std::size_t(4));
    for (const Json& module : before["modules"]) QVERIFY(module["last_run"].is_null());
    QCOMPARE(shown(before["modules"][3]["enabled"]), QStringLiteral("false"));
    QVERIFY(before["lock"].is_null());

    QCOMPARE(office.run({QStringLiteral("once")}).exit_code, 0);
    const Json after_cycle = status_json(office, 0);
    QVERIFY(after_cycle.is_object());
    const Json& declaratii = after_cycle["modules"][0]["last_run"];
    QCOMPARE(shown(declaratii["result"]), QStringLiteral("success"));
    QCOMPARE(shown(declaratii["copied"]), QStringLiteral("1"));
    QCOMPARE(shown(declaratii["companies"]), QStringLiteral("1"));
    QVERIFY(declaratii.contains("ended"));
    QCOMPARE(shown(after_cycle["modules"][1]["last_run"]["copied"]), QStringLiteral("0"));
    QVERIFY(after_cycle["modules"][3]["last_run"].is_null());  // switched off: never ran

    // An error of a module that is switched on: the record says where, the exit status 1; the
    // modules not run keep their last end.
    const QString missing = dir.path() + QStringLiteral("/gone");
    office.set("folder_declaratii", missing.toStdString());
    QVERIFY(office.write_settings());
    QCOMPARE(
        office
            .run({QStringLiteral("once"), QStringLiteral("--module"), QStringLiteral("declaratii")})
            .exit_code,
        1);
    const Json after_error = status_json(office, 1);
    QVERIFY(after_error.is_object());
    const Json& failed = after_error["modules"][0]["last_run"];
    QCOMPARE(shown(failed["result"]), QStringLiteral("error"));
    QCOMPARE(shown(failed["message"]), QStringLiteral("Folder neconfigurat sau inexistent"));
    QCOMPARE(shown(failed["folder_key"]), QStringLiteral("folder_declaratii"));
    QCOMPARE(shown(failed["folder"]), missing);
    QVERIFY(!failed.contains("copied"));
    QCOMPARE(shown(after_error["modules"][1]), shown(after_cycle["modules"][1]));

    const CliOffice::Result text = office.run({QStringLiteral("status")});
    QCOMPARE(text.exit_code, 1);
    QVERIFY2(text.out.contains(QStringLiteral("declaratii: error at ")), qPrintable(text.out));
    QVERIFY(text.out.contains(
        QStringLiteral(": Folder neconfigurat sau inexistent (folder_declaratii: %1)\n")
            .arg(missing)));
    QVERIFY(text.out.contains(QStringLiteral("facturi: success at ")));
    QVERIFY(text.out.contains(QStringLiteral("etransport: switched off; no run yet\n")));

    // The same error in a module switched off since is history, not a failure.
    office.set("sync_declaratii", false);
    QVERIFY(office.write_settings());
    QCOMPARE(office.run({QStringLiteral("status")}).exit_code, 0);
}

void TestCliStatus::unreadableRecord() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    QVERIFY(office.write_settings());
    const QString record = office.appdata() + QStringLiteral("/Arvesto/status.json");
    QVERIFY(arvesto::test::write_file(record, "{\"declaratii\": "));
    const CliOffice::Result result = office.run({QStringLiteral("status")});
    QCOMPARE(result.exit_code, 1);
    QCOMPARE(result.out, QString());
    // The path as the data folder names it, with the system's separators.
    QCOMPARE(QDir::fromNativeSeparators(result.err),
             QStringLiteral("arvesto-sync: cannot read %1\n").arg(record));
}

// A run holding the client drive (here this process) shows in status, and the lock is free again
// once it ends.
void TestCliStatus::lockWhileHeld() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    QVERIFY(office.write_settings());
    const std::atomic<bool> go_on{true};
    {
        arvesto::DestinationLock::Attempt held =
            arvesto::DestinationLock::take(office.dest(), go_on);
        QVERIFY(held.outcome == arvesto::DestinationLock::Outcome::taken);
        const Json status = status_json(office, 0);
        QVERIFY(status.is_object());
        QCOMPARE(shown(status["lock"]["host"]), arvesto::lock_host_name());
        QCOMPARE(shown(status["lock"]["pid"]), QString::number(QCoreApplication::applicationPid()));
        QCOMPARE(shown(status["lock"]["abandoned"]), QStringLiteral("false"));
        const CliOffice::Result text = office.run({QStringLiteral("status")});
        QVERIFY2(text.out.contains(QStringLiteral("client drive: locked by %1 (process %2) since ")
                                       .arg(arvesto::lock_host_name())
                                       .arg(QCoreApplication::applicationPid())),
                 qPrintable(text.out));
    }
    const Json after = status_json(office, 0);
    QVERIFY(after.is_object());
    QVERIFY(after["lock"].is_null());
    QVERIFY(office.run({QStringLiteral("status")})
                .out.endsWith(QStringLiteral("client drive: free\n")));
}

QTEST_GUILESS_MAIN(TestCliStatus)
#include "test_cli_status.moc"
