#include "https_server.h"
#include "test_pki.h"
#include "update/installer_download.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using arvesto::DownloadRequest;
using Route = HttpsTestServer::Route;

namespace {

constexpr qint64 BLOCK = 8192;

struct Progress {
    double fraction;
    std::int64_t received;
    std::int64_t size;
};

// Everything one download reported.
struct Outcome {
    QList<Progress> progress;
    QStringList failures;
    std::shared_ptr<arvesto::platform::InstallerFile> installer;
    // A finished download should give 1: one failure or one verified file, rather than both or
    // neither.
    int reports() const { return int(failures.size()) + (installer ? 1 : 0); }
};

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file reads as empty, so comparing with non-empty bytes also proves that the file
// exists.
QByteArray read_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Route body(const QByteArray& bytes) {
    Route route;
    route.body = bytes;
    return route;
}

}  // namespace

class TestInstallerDownload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void outcomes_data();
    void outcomes();
    void tied_to_our_publisher_and_the_manifest_data();
    void tied_to_our_publisher_and_the_manifest();
    void progress_per_block_of_a_large_body();
    void stall_mid_body_keeps_the_partial_file();
    void cancelled_reports_nothing();
    void unsafe_download_folder_data();
    void unsafe_download_folder();

private:
    Outcome download(const QString& path, int timeout = 30,
                     const std::optional<QString>& sha256 = std::nullopt) const;
    QString folder() const { return temp.filePath("Arvesto_Update"); }

    QTemporaryDir dir;
    QTemporaryDir temp;
    TestPki pki;
    HttpsTestServer server;
    QByteArray signed_installer;
    QByteArray older_installer;
};

void TestInstallerDownload::initTestCase() {
    QVERIFY2(pki.make(dir.filePath("pki")), qPrintable(pki.error()));
    QVERIFY(server.start(pki.server_certificate(), pki.server_key()));
    qputenv("TEMP", temp.path().toLocal8Bit());

    const QString plain = dir.filePath("plain.exe");
    QVERIFY(write_bytes(plain, minimal_pe_file()));
    QVERIFY2(pki.sign(plain, dir.filePath("signed.exe"), TestPki::Signer::trusted),
             qPrintable(pki.error()));
    signed_installer = read_bytes(dir.filePath("signed.exe"));
    QByteArray older = minimal_pe_file();
    older[0x201] = static_cast<char>(0xc3);
    QVERIFY(write_bytes(dir.filePath("older.exe"), older));
    QVERIFY(pki.sign(dir.filePath("older.exe"), dir.filePath("older-signed.exe"),
                     TestPki::Signer::trusted));
    older_installer = read_bytes(dir.filePath("older-signed.exe"));
    server.route("/older/Arvesto_Setup_2.2.0.exe", body(older_installer));
    QVERIFY(pki.sign(plain, dir.filePath("other.exe"), TestPki::Signer::other));
    server.route("/other/Arvesto_Setup_2.2.0.exe", body(read_bytes(dir.filePath("other.exe"))));
    QByteArray tampered = signed_installer;
    tampered[0x200] = static_cast<char>(0x90);

    server.route("/Arvesto_Setup_2.2.0.exe", body(signed_installer));
    Route unannounced = body(signed_installer);
    unannounced.content_length = "";
    server.route("/no-length/setup.exe", unannounced);
    server.route("/unsigned.exe", body(minimal_pe_file()));
    server.route("/tampered.exe", body(tampered));
    Route not_a_number = body(signed_installer);
    not_a_number.content_length = "abc";
    server.route("/abc.exe", not_a_number);
    Route short_body = body(signed_installer);
    short_body.send = signed_installer.size() / 2;
    server.route("/short.exe", short_body);
    Route to_http;
    to_http.status = 302;
    to_http.headers = {
        {"Location",
         server.url("/Arvesto_Setup_2.2.0.exe").toString().replace("https:", "http:").toUtf8()}};
    server.route("/to-http.exe", to_http);
}

void TestInstallerDownload::init() {
    // Without this, a file left by an earlier row could satisfy a check that the target exists.
    QDir(folder()).removeRecursively();
}

Outcome TestInstallerDownload::download(const QString& path, int timeout,
                                        const std::optional<QString>& sha256) const {
    Outcome outcome;
    const std::atomic<bool> cancelled = false;
    arvesto::DownloadEvents events;
    events.progress = [&](double fraction, std::int64_t received, std::int64_t size) {
        outcome.progress.append({fraction, received, size});
    };
    events.failed = [&](const QString& error) { outcome.failures.append(error); };
    events.verified = [&](std::shared_ptr<arvesto::platform::InstallerFile> installer) {
        outcome.installer = std::move(installer);
    };
    DownloadRequest request{server.url(path), QStringLiteral("2.2.0"), timeout, {}};
    request.trust.ca_certificates = pki.trusted_roots();
    request.signature = pki.policy();
    request.sha256 = sha256;
    arvesto::download_installer(request, cancelled, events);
    return outcome;
}

// Each download ends in exactly one report; only a verified file is kept and handed on.
void TestInstallerDownload::outcomes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("failure");  // empty: verified
    QTest::addColumn<bool>("kept");
    QTest::newRow("signed") << "/Arvesto_Setup_2.2.0.exe"
                            << "Arvesto_Setup_2.2.0.exe"
                            << "" << true;
    QTest::newRow("no content-length") << "/no-length/setup.exe"
                                       << "setup.exe"
                                       << "" << true;
    // A signature failure is the one kind here after which the file must be gone; the other
    // failing rows expect it to remain.
    QTest::newRow("unsigned is deleted") << "/unsigned.exe"
                                         << "unsigned.exe"
                                         << "signature" << false;
    QTest::newRow("tampered is deleted") << "/tampered.exe"
                                         << "tampered.exe"
                                         << "signature" << false;
    // No route has this path, so the server's own 404 answers. The target must exist even so.
    QTest::newRow("status 404") << "/missing.exe"
                                << "missing.exe"
                                << "HTTP status 404" << true;
    // The quoted text is looked for in the message, so the failure has to name the bad header
    // value.
    QTest::newRow("size not a number") << "/abc.exe"
                                       << "abc.exe"
                                       << "'abc'" << true;
    QTest::newRow("body shorter than announced") << "/short.exe"
                                                 << "short.exe"
                                                 << "bytes" << true;
    QTest::newRow("redirect to http") << "/to-http.exe"
                                      << "to-http.exe"
                                      << "insecure" << true;
}

void TestInstallerDownload::outcomes() {
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QString, failure);
    QFETCH(bool, kept);
    const Outcome outcome = download(path);
    QCOMPARE(outcome.reports(), 1);
    const QString target = QDir(folder()).filePath(file);
    if (failure.isEmpty()) {
        // The installer is tested first because the next check dereferences it.
        QVERIFY2(outcome.installer, qPrintable(outcome.failures.join('|')));
        QCOMPARE(outcome.installer->path().string(), target.toStdString());
        QCOMPARE(read_bytes(target), signed_installer);
        QVERIFY(QFileInfo(target).isExecutable());
        // With no announced size there is no fraction to report, so no progress is expected.
        if (path.startsWith("/no-length")) QVERIFY(outcome.progress.isEmpty());
        return;
    }
    QCOMPARE(outcome.failures.size(), 1);
    QVERIFY2(outcome.failures.front().contains(failure, Qt::CaseInsensitive),
             qPrintable(outcome.failures.front()));
    QCOMPARE(QFile::exists(target), kept);
}

// Only our publisher's installer is kept, and only the one the manifest's SHA-256 names when
// it names one: an older installer of ours served for the new version is refused.
void TestInstallerDownload::tied_to_our_publisher_and_the_manifest_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sha256");  // null: the manifest gives none
    QTest::addColumn<QString>("failure");
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(signed_installer, QCryptographicHash::Sha256).toHex());
    QTest::newRow("its SHA-256, in capitals")
        << "/Arvesto_Setup_2.2.0.exe" << digest.toUpper() << "";
    QTest::newRow("an older installer of ours")
        << "/older/Arvesto_Setup_2.2.0.exe" << digest
        << "SHA-256 is " +
               QString::fromLatin1(
                   QCryptographicHash::hash(older_installer, QCryptographicHash::Sha256).toHex()) +
               ", not " + digest + " as the manifest says";
    QTest::newRow("not a SHA-256") << "/Arvesto_Setup_2.2.0.exe"
                                   << "2.2.0"
                                   << "not 2.2.0 as the manifest says";
    QTest::newRow("another publisher")
        << "/other/Arvesto_Setup_2.2.0.exe" << QString() << "signed by another publisher";
}

void TestInstallerDownload::tied_to_our_publisher_and_the_manifest() {
    QFETCH(QString, path);
    QFETCH(QString, sha256);
    QFETCH(QString, failure);
    const Outcome outcome =
        download(path, 30, sha256.isNull() ? std::nullopt : std::optional<QString>(sha256));
    QCOMPARE(outcome.reports(), 1);
    const QString target = QDir(folder()).filePath("Arvesto_Setup_2.2.0.exe");
    if (failure.isEmpty()) {
        QVERIFY2(outcome.installer, qPrintable(outcome.failures.join('|')));
        return;
    }
    QCOMPARE(outcome.failures.size(), 1);
    QVERIFY2(outcome.failures.front().contains(failure), qPrintable(outcome.failures.front()));
    QVERIFY(!QFile::exists(target));
}

// A 10 MB body: a report after every block of at most 8192 bytes, each with its own counts.
void TestInstallerDownload::progress_per_block_of_a_large_body() {
    // 10485760 bytes in blocks of at most 8192 need at least 1280 reports; shorter blocks can only
    // add more.
    const qint64 size = 10 * 1024 * 1024;
    server.route("/large.exe", body(QByteArray(size, 'x')));
    const Outcome outcome = download("/large.exe");
    QCOMPARE(outcome.failures.size(), 1);  // not signed
    QVERIFY(!QFile::exists(QDir(folder()).filePath("large.exe")));
    QVERIFY(outcome.progress.size() >= size / BLOCK);
    std::int64_t before = 0;
    for (const Progress& step : outcome.progress) {
        QCOMPARE(step.size, size);
        // Strict growth rules out empty and repeated reports; the bound catches blocks joined into
        // one.
        QVERIFY(step.received > before && step.received - before <= BLOCK);
        QCOMPARE(step.fraction, double(step.received) / double(size));
        before = step.received;
    }
    QCOMPARE(before, size);
}

void TestInstallerDownload::stall_mid_body_keeps_the_partial_file() {
    Route stalled = body(signed_installer);
    // The server announces the full length, sends 1000 bytes and keeps the connection open, so the
    // download ends through the 1 second timeout passed below.
    stalled.send = 1000;
    stalled.stall = true;
    server.route("/stalled.exe", stalled);
    const Outcome outcome = download("/stalled.exe", 1);
    QCOMPARE(outcome.failures, QStringList("no data within 1 s"));
    QCOMPARE(read_bytes(QDir(folder()).filePath("stalled.exe")), signed_installer.left(1000));
}

void TestInstallerDownload::cancelled_reports_nothing() {
    // Set before the call, so the download is cancelled from the outset, on a route that would
    // otherwise succeed.
    const std::atomic<bool> cancelled = true;
    int reports = 0;
    arvesto::DownloadEvents events;
    events.progress = [&](double, std::int64_t, std::int64_t) { ++reports; };
    events.failed = [&](const QString&) { ++reports; };
    events.verified = [&](std::shared_ptr<arvesto::platform::InstallerFile>) { ++reports; };
    DownloadRequest request{server.url("/Arvesto_Setup_2.2.0.exe"), std::nullopt, 30, {}};
    request.trust.ca_certificates = pki.trusted_roots();
    arvesto::download_installer(request, cancelled, events);
    QCOMPARE(reports, 0);
}

// A download folder that someone else could change between the check and the start is
// refused, as is a TEMP that cannot hold one.
void TestInstallerDownload::unsafe_download_folder_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("a link to another folder") << "link";
    QTest::newRow("writable by others") << "open";
    QTest::newRow("TEMP is a file") << "file";
}

void TestInstallerDownload::unsafe_download_folder() {
    QFETCH(QString, setup);
    QTemporaryDir other;
    const QByteArray saved = qgetenv("TEMP");
    if (setup == "link") {
        // A link at the folder's place would send the file into other.
        QVERIFY(QFile::link(other.path(), folder()));
    } else if (setup == "open") {
        QVERIFY(QDir().mkdir(folder()));
        // The mode given by mkdir() is subject to the umask, so it is set explicitly afterwards.
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0777) == 0);
    } else {
        QVERIFY(write_bytes(other.filePath("file"), "x"));
        qputenv("TEMP", other.filePath("file").toLocal8Bit());
    }
    const Outcome outcome = download("/Arvesto_Setup_2.2.0.exe");
    // Restored before the checks, since a failing QCOMPARE returns at once and would leave later
    // tests with the wrong TEMP.
    qputenv("TEMP", saved);
    // Removes the link itself and not what it points to. A real folder is not removed by this and
    // is left to init().
    QFile::remove(folder());
    QCOMPARE(outcome.failures.size(), 1);
    QVERIFY(!outcome.installer);
    QVERIFY(QDir(other.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size() <= 1);
}

// The sockets need an event loop but no display, so QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestInstallerDownload)
#include "test_installer_download.moc"
