/*
 * Builds small installer files in a temporary folder and checks how they are opened, verified and
 * started. initTestCase signs one minimal PE file with several signers, and the data-driven
 * signature test then opens the results by name. Qt Test runs initTestCase first, which the
 * signature rows and the link test depend on, since both use files made there. The launch tests
 * write their own files into the same folder.
 */
#include "../update/test_pki.h"
#include "platform/code_signature.h"
#include "platform/installer_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    void starts_detached();
    void start_failure_is_reported();
    void link_is_not_opened();

private:
    QTemporaryDir dir;
    TestPki pki;
};

void TestInstallerFile::initTestCase() {
    QVERIFY2(pki.make(dir.filePath("pki")), qPrintable(pki.error()));
    // OpenSSL takes its default CA file from this variable, so it is set before the first
    // verification in the process.
    qputenv("SSL_CERT_FILE", pki.ca_bundle().toLocal8Bit());
    const QString plain = dir.filePath("unsigned.exe");
    QVERIFY(write_bytes(plain, minimal_pe_file()));
    QVERIFY2(pki.sign(plain, dir.filePath("valid.exe"), TestPki::Signer::trusted),
             qPrintable(pki.error()));
    QVERIFY(pki.sign(plain, dir.filePath("untrusted.exe"), TestPki::Signer::untrusted));
    QVERIFY(pki.sign(plain, dir.filePath("expired.exe"), TestPki::Signer::expired));
    QFile valid(dir.filePath("valid.exe"));
    QVERIFY(valid.open(QIODevice::ReadOnly));
    QByteArray changed = valid.readAll();
    // Offset 0x200 is byte 512, so the signed file must be longer than that and must hold
    // something other than 0x90 there; otherwise the copy would equal valid.exe.
    changed[0x200] = static_cast<char>(0x90);  // the code itself, inside what is signed
    QVERIFY(write_bytes(dir.filePath("changed.exe"), changed));
}

void TestInstallerFile::signature_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("valid");
    QTest::newRow("signed by a trusted signer") << "valid.exe" << true;
    QTest::newRow("unsigned") << "unsigned.exe" << false;
    QTest::newRow("one byte changed") << "changed.exe" << false;
    QTest::newRow("signer not trusted") << "untrusted.exe" << false;
    QTest::newRow("signer expired") << "expired.exe" << false;
}

void TestInstallerFile::signature() {
    QFETCH(QString, file);
    QFETCH(bool, valid);
    InstallerFile installer;
    std::string reason;
    // Opening must succeed even for the unsigned and altered files, so a rejection can only come
    // from the verification step.
    QVERIFY(installer.open(dir.filePath(file).toStdString(), reason));
    QCOMPARE(arvesto::platform::verify_code_signature(installer, reason), valid);
    // The reason stays empty on success and must be filled on each rejection.
    QCOMPARE(reason.empty(), valid);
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
