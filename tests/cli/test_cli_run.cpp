// arvesto-sync run as a service manager drives it: each cycle reads the settings anew, SIGHUP
// begins the next cycle at once, and the exit status says how the last cycle went.
#include "support/sync_cli.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using arvesto::test::CliOffice;

namespace {

const QString FIRMA = QStringLiteral("ALFA CONSTRUCT SRL 12345678");

QString declaratie(const CliOffice& office, const QString& name) {
    return office.archive(QStringLiteral("declaratii")) + QLatin1Char('/') + FIRMA +
           QStringLiteral("/2025.01/D300/") + name;
}

// Reads the process's standard output until it holds `count` lines, for at most a minute.
QStringList lines_until(QProcess& process, QString& output, qsizetype count) {
    QElapsedTimer waited;
    waited.start();
    while (output.count(QLatin1Char('\n')) < count && waited.elapsed() < 60000 &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        output += QString::fromUtf8(process.readAllStandardOutput());
    }
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class TestCliRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hangupBeginsTheNextCycleWithTheSettingsReadAnew();
};

// An hour between cycles: only SIGHUP brings the second one. What `config set` changed
// between them applies to it, and it ends in error, so SIGTERM then ends the run with 1.
void TestCliRun::hangupBeginsTheNextCycleWithTheSettingsReadAnew() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    QVERIFY(arvesto::test::write_file(declaratie(office, QStringLiteral("a.pdf")), "%PDF a"));
    QVERIFY(QDir().mkpath(office.dest() + QStringLiteral("/ALFA CONSTRUCT SRL")));
    office.set("sync_interval", 3600);
    office.set("sync_facturi", false);
    office.set("sync_spv", false);
    QVERIFY(office.write_settings());

    const auto process = office.start({QStringLiteral("run")});
    QString output;
    QCOMPARE(lines_until(*process, output, 2),
             (QStringList{QStringLiteral("declaratii: 1 copied"),
                          QStringLiteral("etransport: 0 copied")}));

    QVERIFY(arvesto::test::write_file(declaratie(office, QStringLiteral("b.pdf")), "%PDF b"));
    const QString missing = dir.path() + QStringLiteral("/no such archive");
    QCOMPARE(office
                 .run({QStringLiteral("config"), QStringLiteral("set"),
                       QStringLiteral("folder_etransport"), missing})
                 .exit_code,
             0);
    QVERIFY(::kill(static_cast<pid_t>(process->processId()), SIGHUP) == 0);
    QCOMPARE(lines_until(*process, output, 4).mid(2),
             (QStringList{QStringLiteral("declaratii: 1 copied"),
                          QStringLiteral("etransport: error: Folder neconfigurat sau inexistent "
                                         "(folder_etransport: ") +
                              missing + QLatin1Char(')')}));
    QCOMPARE(process->state(), QProcess::Running);

    QVERIFY(::kill(static_cast<pid_t>(process->processId()), SIGTERM) == 0);
    QVERIFY(process->waitForFinished(60000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestCliRun)
#include "test_cli_run.moc"
