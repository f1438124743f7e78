#include "../update/test_pki.h"
#include "platform/code_signature.h"
#include "platform/installer_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using arvesto::platform::InstallerFile;

namespace {

// A short write counts as failure too, because the returned length must equal the whole array. The
// QFile closes on return, so the data is flushed before a caller signs or starts the file.
bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestInstallerFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signature_data();
    void signature();
    void checker_and_roots_not_taken_from_the_environment_data();
    void checker_and_roots_not_taken_from_the_environment();
    void starts_detached();
    void swapped_after_the_check_data();
    void swapped_after_the_check();
    void start_failure_is_reported();
    void link_is_not_opened();

private:
    QTemporaryDir dir;
    TestPki pki;
};

void TestInstallerFile::initTestCase() {
    QVERIFY2(pki.make(dir.filePath("pki")), qPrintable(pki.error()));
    const QString plain = dir.filePath("unsigned.exe");
    QVERIFY(write_bytes(plain, minimal_pe_file()));
    QVERIFY2(pki.sign(plain, dir.filePath("valid.exe"), TestPki::Signer::trusted),
             qPrintable(pki.error()));
    QVERIFY(pki.sign(plain, dir.filePath("other.exe"), TestPki::Signer::other));
    QVERIFY(pki.sign(plain, dir.filePath("untrusted.exe"), TestPki::Signer::untrusted));
    QVERIFY(pki.sign(plain, dir.filePath("expired.exe"), TestPki::Signer::expired));
    QFile valid(dir.filePath("valid.exe"));
    QVERIFY(valid.open(QIODevice::ReadOnly));
    QByteArray changed = valid.readAll();
    changed[0x200] = static_cast<char>(0x90);  // the code itself, inside what is signed
    QVERIFY(write_bytes(dir.filePath("changed.exe"), changed));
}

// Each refusal in the checker's own words, or saying which publisher signed.
void TestInstallerFile::signature_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");  // empty: valid
    QTest::newRow("signed by our publisher") << "valid.exe"
                                             << "";
    QTest::newRow("unsigned") << "unsigned.exe"
                              << "No signature found";
    QTest::newRow("one byte changed") << "changed.exe"
                                      << "MISMATCH";
    QTest::newRow("signer not trusted") << "untrusted.exe"
                                        << "unable to get local issuer";
    QTest::newRow("signer expired") << "expired.exe"
                                    << "certificate has expired";
    QTest::newRow("another publisher under the same root")
        << "other.exe"
        << "signed by another publisher (/CN=Some Other Trusted Publisher), not by "
           "/CN=Arvesto test signer trusted";
}

void TestInstallerFile::signature() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    InstallerFile installer;
    std::string said;
    QVERIFY(installer.open(dir.filePath(file).toStdString(), said));
    QCOMPARE(arvesto::platform::verify_code_signature(installer, pki.policy(), said),
             reason.isEmpty());
    QVERIFY2(QString::fromStdString(said).contains(reason) && said.empty() == reason.isEmpty(),
             said.c_str());
}

// A checker first on PATH that passes everything, and a bundle named by SSL_CERT_FILE that
// trusts the test root, change nothing: the system's roots do not know the test root.
void TestInstallerFile::checker_and_roots_not_taken_from_the_environment_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("signer");
    QTest::newRow("unsigned, our signer") << "unsigned.exe" << TestPki::PUBLISHER;
    QTest::newRow("signed under the test root") << "valid.exe" << TestPki::PUBLISHER;
}

void TestInstallerFile::checker_and_roots_not_taken_from_the_environment() {
    QFETCH(QString, file);
    QFETCH(QString, signer);
    const QString fake = dir.filePath("fake-bin");
    QVERIFY(QDir().mkpath(fake));
    QVERIFY(write_bytes(fake + "/osslsigncode",
                        "#!/bin/sh\necho \"Signer's certificate:\"\necho \"Subject: " +
                            signer.toUtf8() + "\"\necho Succeeded\nexit 0\n"));
    QVERIFY(QFile::setPermissions(fake + "/osslsigncode",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(fake) + ":" + path);
    qputenv("SSL_CERT_FILE", pki.ca_bundle().toLocal8Bit());
    InstallerFile installer;
    std::string reason;
    QVERIFY(installer.open(dir.filePath(file).toStdString(), reason));
    arvesto::platform::SignaturePolicy policy;
    policy.signer = signer.toStdString();
    const bool passed = arvesto::platform::verify_code_signature(installer, policy, reason);
    qputenv("PATH", path);
    qunsetenv("SSL_CERT_FILE");
    QVERIFY(!passed);
    QVERIFY2(reason.find("does not verify") != std::string::npos, reason.c_str());
}

// The installer runs on its own, without arguments, and the file is let go.
void TestInstallerFile::starts_detached() {
    const QString marker = dir.filePath("started");
    const QString program = dir.filePath("setup.exe");
    // The script writes its argument count to the marker, so a launch without arguments leaves "0"
    // and a newline. The single quotes keep a path with spaces in one piece.
    QVERIFY(write_bytes(program, "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    InstallerFile installer;
    std::string reason;
    QVERIFY(installer.open(program.toStdString(), reason));
    QVERIFY2(arvesto::platform::start_installer(installer, reason), reason.c_str());
    // After a successful start the handle reads -1, which shows that the installer object no
    // longer holds the file.
    QCOMPARE(installer.handle(), std::intptr_t(-1));
    // The script runs in its own time, so this polls. It waits for a size above zero because the
    // shell creates the marker empty before echo fills it.
    QTRY_VERIFY(QFileInfo(marker).size() > 0);
    QFile written(marker);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("0\n"));
}

// A file put in the installer's place after its check never runs: the start refuses when the
// name leads elsewhere, and a file replaced through the name it held is not what runs.
void TestInstallerFile::swapped_after_the_check_data() {
    QTest::addColumn<bool>("renamed_over");
    QTest::newRow("another file renamed over it") << true;
    QTest::newRow("the held file itself") << false;
}

void TestInstallerFile::swapped_after_the_check() {
    QFETCH(bool, renamed_over);
    const QString checked_marker = dir.filePath("checked-ran");
    const QString swapped_marker = dir.filePath("swapped-ran");
    QFile::remove(checked_marker);
    QFile::remove(swapped_marker);
    const QString program = dir.filePath("swap-setup.exe");
    QFile::remove(program);
    QVERIFY(write_bytes(program, "#!/bin/sh\necho ran > '" + checked_marker.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    InstallerFile installer;
    std::string reason;
    QVERIFY(installer.open(program.toStdString(), reason));
    // Read-only from its check on (the permission bits: the suite may run as root).
    QCOMPARE(QFileInfo(program).permissions() &
                 (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    if (renamed_over) {
        const QString other = dir.filePath("swap-other.exe");
        QVERIFY(write_bytes(other, "#!/bin/sh\necho ran > '" + swapped_marker.toUtf8() + "'\n"));
        QVERIFY(
            QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(program).constData()) == 0);
        QVERIFY(!arvesto::platform::start_installer(installer, reason));
        QVERIFY2(reason.find("replaced after its signature check") != std::string::npos,
                 reason.c_str());
        QTest::qWait(300);
        QVERIFY(!QFile::exists(swapped_marker));
    } else {
        QVERIFY2(arvesto::platform::start_installer(installer, reason), reason.c_str());
        QTRY_VERIFY(QFile::exists(checked_marker));
    }
    QVERIFY(!QFile::exists(swapped_marker));
}

void TestInstallerFile::start_failure_is_reported() {
    const QString program = dir.filePath("not-runnable.exe");
    QVERIFY(write_bytes(program, "MZ not a program"));
    InstallerFile installer;
    std::string reason;
    QVERIFY(installer.open(program.toStdString(), reason));
    QVERIFY(!arvesto::platform::start_installer(installer, reason));
    QVERIFY2(reason.find("not-runnable.exe") != std::string::npos, reason.c_str());
}

void TestInstallerFile::link_is_not_opened() {
    const QString link = dir.filePath("link.exe");
    // The target is the validly signed file that signature() opens without trouble, so the refusal
    // here comes from the link itself.
    QVERIFY(QFile::link(dir.filePath("valid.exe"), link));
    InstallerFile installer;
    std::string reason;
    QVERIFY(!installer.open(link.toStdString(), reason));
    QVERIFY(!reason.empty());
}

QTEST_GUILESS_MAIN(TestInstallerFile)
#include "test_installer_file.moc"
