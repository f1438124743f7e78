// One run at a time per client drive: the lock of the destination root between processes,
// with a holder that is killed and one on another computer.
#include "platform/native_path.h"
#include "settings/logger.h"
#include "support/office_fixture.h"
#include "support/sync_cli.h"
#include "sync/destination_lock.h"
#include "sync/standard_cycle.h"
#include "sync/sync_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

using arvesto::test::CliOffice;

namespace {

const QString FIRMA = QStringLiteral("ALFA SRL 12345678");
const QString CLIENT = QStringLiteral("ALFA SRL");
const QString DECL_DEST =
    QStringLiteral("/03. Contabilitate/04. Declaratii ANAF/2025/1 - IANUARIE");

// A declarations office of one company: a document and an archive.
void write_office(CliOffice& office) {
    const QString month =
        office.archive(QStringLiteral("declaratii")) + QLatin1Char('/') + FIRMA + "/2025.01";
    QVERIFY(arvesto::test::write_file(month + "/D300/D300.pdf", "%PDF d300"));
    QVERIFY(arvesto::test::write_zip(month + "/D112.zip", {{"d112.pdf", "%PDF d112"}}));
    QVERIFY(QDir().mkpath(office.dest() + QLatin1Char('/') + CLIENT));
    for (const char* module : {"facturi", "spv", "etransport"})
        office.set(std::string("sync_") + module, false);
    QVERIFY(office.write_settings());
}

QStringList client_files(const CliOffice& office) {
    return arvesto::test::files_under(office.dest() + QLatin1Char('/') + CLIENT + DECL_DEST);
}

QString lock_path(const CliOffice& office) {
    return office.dest() + QLatin1Char('/') + arvesto::LOCK_FILE_NAME;
}

// A lock file's text for the holder `pid` on `host`, its heartbeat `age` seconds old.
QByteArray lock_text(const QString& host, qint64 pid, qint64 age) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return QStringLiteral(
               "arvesto-lock\nhost=%1\npid=%2\ntoken=00000000000000aa\nstarted=%3\nheartbeat=%4\n")
        .arg(host, QString::number(pid).rightJustified(20, '0'),
             QString::number(now - age - 60).rightJustified(20, '0'),
             QString::number(now - age).rightJustified(20, '0'))
        .toUtf8();
}

// A lock file as a run of another computer leaves it, its heartbeat `age` seconds old.
void write_foreign_lock(const QString& folder_dest, qint64 age) {
    // Written beside and renamed over, so that a run reading it meanwhile sees it whole.
    const QString lock = folder_dest + QLatin1Char('/') + arvesto::LOCK_FILE_NAME;
    QVERIFY(arvesto::test::write_file(lock + ".new", lock_text(QStringLiteral("ALT-PC"), 1, age)));
    std::error_code error;
    std::filesystem::rename(arvesto::to_native(lock + ".new"), arvesto::to_native(lock), error);
}

// A process holding the lock of `folder_dest` until killed.
struct Holder {
    explicit Holder(const QString& folder_dest) {
        process.start(QStringLiteral(ARVESTO_LOCK_HOLDER), {folder_dest});
        if (process.waitForReadyRead(30000)) said = process.readAllStandardOutput().trimmed();
    }
    ~Holder() {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    QByteArray said;
};

}  // namespace

class TestDestinationLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_run_refuses_while_another_holds_the_lock();
    void a_killed_holder_is_taken_over_at_once();
    void a_holder_of_another_computer_data();
    void a_holder_of_another_computer();
    void the_lock_is_released_at_the_end_of_the_cycle();
    void every_module_of_the_cycle_reports_the_lock();
    void a_lock_taken_over_is_known_lost_and_left_alone();
    void a_lock_being_written_is_held();

private:
    QTemporaryDir dir;
};

// The second run copies nothing, removes nothing, says who holds the lock and since when, and
// exits 1; once the holder has gone, the next run does everything.
void TestDestinationLock::a_run_refuses_while_another_holds_the_lock() {
    CliOffice office(dir.path() + "/refuses");
    write_office(office);
    const QString leftover =
        office.dest() + QLatin1Char('/') + CLIENT + DECL_DEST + "/D300/" +
        QString::fromStdString(arvesto::platform::temporary_name_for("D300_202501.pdf").string());
    QVERIFY(arvesto::test::write_file(leftover, "a live run's temporary"));
    {
        Holder holder(office.dest());
        QCOMPARE(holder.said, QByteArray("held"));
        const std::optional<arvesto::LockHolder> read =
            arvesto::read_destination_lock(office.dest());
        QVERIFY(read);
        QCOMPARE(read->host, arvesto::lock_host_name());
        QCOMPARE(read->pid, holder.process.processId());
        QVERIFY(!read->abandoned);

        const CliOffice::Result refused = office.run({QStringLiteral("once")});
        QCOMPARE(refused.exit_code, 1);
        const QString message =
            QStringLiteral(
                "Destinația este folosită de sincronizarea de pe %1 (proces %2), "
                "pornită la %3")
                .arg(read->host, QString::number(read->pid),
                     read->since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(refused.out, QStringLiteral("declaratii: error: ") + message + "\n");
        QCOMPARE(client_files(office), QStringList({"D300/" + QFileInfo(leftover).fileName()}));
        QVERIFY(QFile::exists(leftover));
        QFile log(office.log_file(QStringLiteral("declaratii")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QStringLiteral("] ❌ ") + message + "\r\n"), qPrintable(text));
    }
    const CliOffice::Result done = office.run({QStringLiteral("once")});
    QCOMPARE(done.exit_code, 0);
    QCOMPARE(client_files(office), QStringList({"D112/d112.pdf", "D300/D300.pdf"}));
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(!arvesto::read_destination_lock(office.dest()));
}

// A holder killed with SIGKILL leaves its lock file; its process is gone from this computer,
// so the next run takes the lock at once.
void TestDestinationLock::a_killed_holder_is_taken_over_at_once() {
    CliOffice office(dir.path() + "/killed");
    write_office(office);
    {
        Holder holder(office.dest());
        QCOMPARE(holder.said, QByteArray("held"));
        holder.process.kill();
        QVERIFY(holder.process.waitForFinished());
    }
    const std::optional<arvesto::LockHolder> left = arvesto::read_destination_lock(office.dest());
    QVERIFY(left);
    QVERIFY(left->abandoned);

    const CliOffice::Result done = office.run({QStringLiteral("once")});
    QCOMPARE(done.exit_code, 0);
    QCOMPARE(client_files(office), QStringList({"D112/d112.pdf", "D300/D300.pdf"}));
    QVERIFY(!QFile::exists(lock_path(office)));
}

// Another computer's process cannot be looked for: its lock holds while its heartbeat is
// fresh, and is taken over once the heartbeat is old, or far ahead of our clock (a holder whose
// clock ran ahead died), and stays unchanged while watched. A holder whose clock runs an hour
// behind or ahead of ours still beats: its lock holds too.
void TestDestinationLock::a_holder_of_another_computer_data() {
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("beating");
    QTest::addColumn<bool>("taken_over");
    QTest::newRow("fresh heartbeat") << qint64{1} << false << false;
    QTest::newRow("heartbeat an hour old") << qint64{3600} << false << true;
    QTest::newRow("an hour old and still beating") << qint64{3600} << true << false;
    QTest::newRow("heartbeat an hour ahead") << qint64{-3600} << false << true;
    QTest::newRow("an hour ahead and still beating") << qint64{-3600} << true << false;
}
void TestDestinationLock::a_holder_of_another_computer() {
    QFETCH(qint64, age);
    QFETCH(bool, beating);
    QFETCH(bool, taken_over);
    CliOffice office(dir.path() + "/other-" + QString::number(age) + (beating ? "-beating" : ""));
    write_office(office);
    write_foreign_lock(office.dest(), age);
    const std::optional<arvesto::LockHolder> read = arvesto::read_destination_lock(office.dest());
    QVERIFY(read);
    QCOMPARE(read->host, QStringLiteral("ALT-PC"));
    QCOMPARE(read->abandoned, std::abs(age) > 30);

    std::atomic<bool> beat{beating};
    std::thread heart([&] {
        for (qint64 later = age - 1; beat.load(); --later) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            write_foreign_lock(office.dest(), later);
        }
    });
    const CliOffice::Result result = office.run({QStringLiteral("once")});
    beat = false;
    heart.join();
    QCOMPARE(result.exit_code, taken_over ? 0 : 1);
    if (taken_over) {
        QCOMPARE(client_files(office), QStringList({"D112/d112.pdf", "D300/D300.pdf"}));
        QVERIFY(!QFile::exists(lock_path(office)));
    } else {
        QVERIFY2(result.out.contains(QStringLiteral("sincronizarea de pe ALT-PC (proces 1)")),
                 qPrintable(result.out));
        QCOMPARE(client_files(office), QStringList());
    }
}

// While a cycle runs its lock is there, naming this process; afterwards it is gone, and a
// dry run takes none.
void TestDestinationLock::the_lock_is_released_at_the_end_of_the_cycle() {
    CliOffice office(dir.path() + "/released");
    write_office(office);
    write_foreign_lock(office.dest(), 1);
    const CliOffice::Result dry = office.run({QStringLiteral("once"), QStringLiteral("--dry-run")});
    QCOMPARE(dry.exit_code, 0);
    QVERIFY(QFile::remove(lock_path(office)));

    const std::atomic<bool> go_on{true};
    {
        arvesto::CycleLock cycle(true, go_on);
        QVERIFY(cycle.hold(office.dest()).kind == arvesto::LockHold::Kind::go_on);
        QVERIFY(cycle.held());
        const std::optional<arvesto::LockHolder> read =
            arvesto::read_destination_lock(office.dest());
        QVERIFY(read);
        QCOMPARE(read->pid, QCoreApplication::applicationPid());
        QVERIFY(cycle.hold(office.dest()).kind == arvesto::LockHold::Kind::go_on);
        arvesto::CycleLock other(true, go_on);
        QVERIFY(other.hold(office.dest()).kind == arvesto::LockHold::Kind::refused);
        QVERIFY(!other.held());
    }
    QVERIFY(!arvesto::read_destination_lock(office.dest()));
}

// The window's engine: each module of the cycle reports the lock as its error, which its card
// shows, and logs it.
void TestDestinationLock::every_module_of_the_cycle_reports_the_lock() {
    arvesto::test::Office office;
    QVERIFY(arvesto::test::put(office.archive("declaratii") + "/ALFA SRL/2025.01/a.pdf"));
    QVERIFY(arvesto::test::put_folder(office.dest() + "/ALFA SRL"));
    write_foreign_lock(office.dest(), 1);
    arvesto::Logger logger(office.config());
    QStringList statuses;
    arvesto::SyncEngine engine(
        office.config(), logger,
        [&statuses](const QString& module, arvesto::ModuleState state, const QString& message) {
            statuses << module + ": " + arvesto::module_state_text(state) + ": " + message;
        },
        arvesto::standard_cycle());

    engine.run_one_cycle();

    const QString busy = arvesto::lock_busy_text(*arvesto::read_destination_lock(office.dest()));
    QVERIFY(busy.contains("ALT-PC"));
    QCOMPARE(statuses, QStringList({"declaratii: running: ", "declaratii: error: " + busy,
                                    "facturi: running: ", "facturi: error: " + busy,
                                    "spv: running: ", "spv: error: " + busy,
                                    "etransport: running: ", "etransport: error: " + busy}));
    QCOMPARE(office.log("spv").filter("❌"), QStringList({"❌ " + busy}));
    QCOMPARE(arvesto::test::tree(office.dest()), QStringList({".arvesto-lock", "ALFA SRL/"}));
}

// A holder whose lock another run took over (it was judged abandoned while this one stalled)
// learns so at its next heartbeat: it may then remove no leftovers, and it leaves the other's
// lock file in place when it ends.
void TestDestinationLock::a_lock_taken_over_is_known_lost_and_left_alone() {
    CliOffice office(dir.path() + "/lost");
    QVERIFY(QDir().mkpath(office.dest()));
    const std::atomic<bool> go_on{true};
    {
        arvesto::CycleLock cycle(true, go_on);
        QVERIFY(cycle.hold(office.dest()).kind == arvesto::LockHold::Kind::go_on);
        QVERIFY(QFile::remove(lock_path(office)));
        write_foreign_lock(office.dest(), 0);
        QVERIFY(!cycle.lost());
        QTRY_VERIFY_WITH_TIMEOUT(!cycle.held(), 30000);
        QVERIFY(cycle.lost());
    }
    const std::optional<arvesto::LockHolder> left = arvesto::read_destination_lock(office.dest());
    QVERIFY(left);
    QCOMPARE(left->host, QStringLiteral("ALT-PC"));
}

// A lock file found empty, as its holder leaves it between creating and writing it, is the
// holder's once written: the run is refused at once rather than watching it, which would see it
// gone when that holder's cycle ends and take the drive as if it had been free all along.
void TestDestinationLock::a_lock_being_written_is_held() {
    CliOffice office(dir.path() + "/being_written");
    QVERIFY(QDir().mkpath(office.dest()));
    QVERIFY(arvesto::test::write_file(lock_path(office), QByteArray()));
    std::thread holder([&office] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QFile lock(lock_path(office));
        if (lock.open(QIODevice::WriteOnly))
            lock.write(lock_text(arvesto::lock_host_name(), QCoreApplication::applicationPid(), 0));
        lock.close();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        QFile::remove(lock_path(office));
    });
    const std::atomic<bool> go_on{true};
    const arvesto::DestinationLock::Attempt attempt =
        arvesto::DestinationLock::take(office.dest(), go_on);
    holder.join();
    QVERIFY(attempt.outcome == arvesto::DestinationLock::Outcome::busy);
    QCOMPARE(attempt.holder.host, arvesto::lock_host_name());
    QCOMPARE(attempt.holder.pid, QCoreApplication::applicationPid());
}

QTEST_GUILESS_MAIN(TestDestinationLock)
#include "test_destination_lock.moc"
