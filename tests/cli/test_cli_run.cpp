// arvesto-sync run as a service manager drives it: each cycle reads the settings anew, SIGHUP
// begins the next cycle at once, and the exit status says how the last cycle went.
#include "support/sync_cli.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// A notification socket as systemd gives a service: a datagram socket whose path the program
// finds in NOTIFY_SOCKET.
class NotifySocket {
public:
    explicit NotifySocket(const QString& path) : path_(path) {
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        if (fd < 0 || static_cast<std::size_t>(bytes.size()) >= sizeof(address.sun_path)) return;
        std::copy(bytes.begin(), bytes.end(), address.sun_path);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() {
        if (fd >= 0) ::close(fd);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool ready() const { return bound; }
    const QString& path() const { return path_; }
    // The next notification that holds `field`, waiting at most a minute; empty when none came.
    QString wait_for(const QString& field) const {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            timeval timeout{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0) continue;
            const QString message = QString::fromUtf8(buffer, got);
            if (message.split(QLatin1Char('\n')).filter(field).size() > 0) return message;
        }
        return {};
    }

private:
    QString path_;
    int fd = -1;
    bool bound = false;
};

}  // namespace

class TestCliRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hangupBeginsTheNextCycleWithTheSettingsReadAnew();
    void tellsTheServiceManager();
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

// Started as a notifying service with a watchdog: ready, the last cycle as its status, the
// watchdog's pings, and its stop.
void TestCliRun::tellsTheServiceManager() {
    QTemporaryDir dir;
    CliOffice office(dir.path());
    QVERIFY(arvesto::test::write_file(declaratie(office, QStringLiteral("a.pdf")), "%PDF a"));
    QVERIFY(QDir().mkpath(office.dest() + QStringLiteral("/ALFA CONSTRUCT SRL")));
    office.set("sync_interval", 3600);
    office.set("sync_facturi", false);
    QVERIFY(office.write_settings());
    const NotifySocket manager(dir.path() + QStringLiteral("/notify"));
    QVERIFY(manager.ready());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), office.appdata());
    env.insert(QStringLiteral("NOTIFY_SOCKET"), manager.path());
    env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("200000"));
    env.remove(QStringLiteral("WATCHDOG_PID"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ARVESTO_CLI_PATH), {QStringLiteral("run")});
    QVERIFY(process.waitForStarted());

    QVERIFY(manager.wait_for(QStringLiteral("READY=1")).contains(QStringLiteral("STATUS=")));
    const QString status = manager.wait_for(QStringLiteral("STATUS=last cycle "));
    QVERIFY2(status.endsWith(QStringLiteral(
                 ": declaratii 1 copied, facturi off, spv 0 copied, etransport 0 copied")),
             qPrintable(status));
    QCOMPARE(manager.wait_for(QStringLiteral("WATCHDOG=1")), QStringLiteral("WATCHDOG=1"));

    QVERIFY(::kill(static_cast<pid_t>(process.processId()), SIGTERM) == 0);
    QCOMPARE(manager.wait_for(QStringLiteral("STOPPING=1")), QStringLiteral("STOPPING=1"));
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestCliRun)
#include "test_cli_run.moc"
