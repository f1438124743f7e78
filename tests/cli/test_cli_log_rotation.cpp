// The module logs rotated under a running `arvesto-sync run`: the statistics count what the
// rotated copies and the log hold together, the same whatever rotations come after.
#include "settings/log_rotation.h"
#include "support/sync_cli.h"
#include "sync/destination_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

using arvesto::test::CliOffice;

namespace {

constexpr int COMPANIES = 20;

QString read_text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The statistics of every period, as the command line gives them to a script.
QString all_stats(const CliOffice& office) {
    const CliOffice::Result result =
        office.run({QStringLiteral("stats"), QStringLiteral("--period"), QStringLiteral("Toate"),
                    QStringLiteral("--json")});
    return result.exit_code == 0 ? result.out : QString();
}

}  // namespace

class TestCliLogRotation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv("ARVESTO_LOG_ROTATION_BYTES"); }

    void rotation_under_a_running_sync() {
        QTemporaryDir dir;
        CliOffice office(dir.path());
        for (int i = 0; i < COMPANIES; ++i) {
            const QString firma = QStringLiteral("FIRMA %1 SRL").arg(i, 2, 10, QLatin1Char('0'));
            const QString month = office.archive(QStringLiteral("declaratii")) + QLatin1Char('/') +
                                  firma + QStringLiteral("/2025.01/D300/");
            QVERIFY(arvesto::test::write_file(month + QStringLiteral("a.pdf"), "%PDF a"));
            QVERIFY(arvesto::test::write_file(month + QStringLiteral("b.pdf"), "%PDF b"));
            QVERIFY(QDir().mkpath(office.dest() + QLatin1Char('/') + firma));
        }
        for (const char* module : {"facturi", "spv", "etransport"})
            office.set(std::string("sync_") + module, false);
        office.set("sync_interval", 0);
        QVERIFY(office.write_settings());

        // A few cycles' entries a copy: the first cycle, copying, already rotates.
        qputenv("ARVESTO_LOG_ROTATION_BYTES", "4096");
        const auto process = office.start({QStringLiteral("run")});
        const QString log = office.log_file(QStringLiteral("declaratii"));
        const auto rotations = [&log] { return arvesto::rotated_logs(log).size(); };
        QElapsedTimer waited;
        waited.start();
        while (rotations() < 2 && waited.elapsed() < 60000) QTest::qWait(10);
        QVERIFY2(rotations() >= 2, "the log was not rotated");

        const QString during = all_stats(office);
        const auto record = nlohmann::json::parse(during.toStdString(), nullptr, false);
        QVERIFY2(!record.is_discarded() && record.value("total", -1) == 2 * COMPANIES,
                 qPrintable(during));
        const std::size_t seen = rotations();
        while (rotations() < seen + 3 && waited.elapsed() < 60000) QTest::qWait(10);
        // Ended at once, as a crash would: every entry is already whole on disk.
        process->kill();
        QVERIFY(process->waitForFinished(60000));
        QVERIFY(rotations() >= seen + 3);

        QCOMPARE(all_stats(office), during);
        // The documents, besides the client drive's lock that a run killed within a cycle leaves
        // for the next one.
        QStringList documents = arvesto::test::files_under(office.dest());
        documents.removeIf([](const QString& path) {
            return QFileInfo(path).fileName() == arvesto::LOCK_FILE_NAME;
        });
        QCOMPARE(documents.size(), 2 * COMPANIES);
        // Every rotated copy begins and ends with a whole entry.
        for (const arvesto::RotatedLog& rotated : arvesto::rotated_logs(log)) {
            const QString text = read_text(rotated.path);
            QVERIFY2(text.startsWith(QLatin1Char('[')) && text.endsWith(QStringLiteral("\r\n")),
                     qPrintable(rotated.path));
        }
    }
};

QTEST_GUILESS_MAIN(TestCliLogRotation)
#include "test_cli_log_rotation.moc"
