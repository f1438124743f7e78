#include "test_pki.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QtEndian>

namespace {

// make() fails on a machine that lacks this file.
constexpr auto SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

bool write_text(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

template <typename T>
void put(QByteArray& bytes, int offset, T value) {
    // The type argument fixes the width: put<quint32>(file, 0x3c, 0x80) writes 80 00 00 00.
    // Nothing checks the end of the array, so the offset plus the width must fit.
    qToLittleEndian(value, bytes.data() + offset);
}

}  // namespace

bool TestPki::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that cannot start also ends here, because waitForFinished() then returns false.
    // The exit code has meaning only after a normal exit, hence the order.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        failure = program + " " + arguments.join(' ') + ": " +
                  QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

bool TestPki::make(const QString& folder) {
    dir = folder;
    QDir().mkpath(dir);
    for (const QString& ca : {QStringLiteral("root"), QStringLiteral("stranger")}) {
        if (!run("openssl",
                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                  dir + "/" + ca + ".key", "-out", dir + "/" + ca + ".crt", "-days", "30", "-subj",
                  "/CN=Arvesto test " + ca, "-addext", "basicConstraints=critical,CA:TRUE",
                  "-addext", "keyUsage=critical,keyCertSign,cRLSign"}))
            return false;
    }
    if (!write_text(dir + "/server.ext",
                    "subjectAltName=IP:127.0.0.1\n"
                    "extendedKeyUsage=serverAuth\n"))
        return false;
    if (!run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", server_key(), "-out",
                         dir + "/server.csr", "-subj", "/CN=127.0.0.1"}) ||
        !run("openssl", {"x509", "-req", "-in", dir + "/server.csr", "-CA", root_certificate(),
                         "-CAkey", dir + "/root.key", "-CAcreateserial", "-out",
                         server_certificate(), "-days", "30", "-extfile", dir + "/server.ext"}))
        return false;

    if (!make_signer("trusted", "/CN=Arvesto test signer trusted", "root", {"-days", "30"}) ||
        !make_signer("other", "/CN=Some Other Trusted Publisher", "root", {"-days", "30"}) ||
        !make_signer("untrusted", "/CN=Arvesto test signer untrusted", "stranger",
                     {"-days", "30"}) ||
        !make_signer("expired", "/CN=Arvesto test signer expired", "root",
                     {"-startdate", "20200101000000Z", "-enddate", "20210101000000Z"}))
        return false;

    QFile system(SYSTEM_BUNDLE);
    QFile root(root_certificate());
    if (!system.open(QIODevice::ReadOnly) || !root.open(QIODevice::ReadOnly)) return false;
    return write_text(ca_bundle(), system.readAll() + "\n" + root.readAll());
}

// Signing certificates come from `openssl ca`, the one command that takes dates in the past.
bool TestPki::make_signer(const QString& name, const QString& subject, const QString& ca,
                          const QStringList& dates) {
    const QString base = dir + "/" + name;
    const QString database = base + ".index";
    if (!write_text(database, "") || !write_text(base + ".serial", "1000\n")) return false;
    const QByteArray config =
        "[ca]\ndefault_ca=test\n[test]\n"
        "database=" +
        database.toUtf8() +
        "\n"
        "serial=" +
        base.toUtf8() +
        ".serial\n"
        "new_certs_dir=" +
        dir.toUtf8() +
        "\n"
        "default_md=sha256\npolicy=any\nunique_subject=no\n"
        "x509_extensions=signing\n"
        "[any]\ncommonName=supplied\n"
        "[signing]\nbasicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=codeSigning\n";
    if (!write_text(base + ".cnf", config)) return false;
    return run("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out",
                           base + ".csr", "-subj", subject}) &&
           run("openssl", QStringList{"ca", "-batch", "-config", base + ".cnf", "-cert",
                                      dir + "/" + ca + ".crt", "-keyfile", dir + "/" + ca + ".key",
                                      "-in", base + ".csr", "-out", base + ".crt", "-notext"} +
                              dates);
}

QList<QSslCertificate> TestPki::trusted_roots() const {
    return QSslConfiguration::systemCaCertificates() +
           QSslCertificate::fromPath(root_certificate());
}

bool TestPki::sign(const QString& in, const QString& out, Signer signer) {
    const QString name = signer == Signer::trusted     ? "trusted"
                         : signer == Signer::other     ? "other"
                         : signer == Signer::untrusted ? "untrusted"
                                                       : "expired";
    const QString base = dir + "/" + name;
    QFile::remove(out);
    return run("osslsigncode", {"sign", "-certs", base + ".crt", "-key", base + ".key", "-h",
                                "sha256", "-in", in, "-out", out});
}

QByteArray minimal_pe_file() {
    // The optional header starts at 0x80 + 4 + 20 = 0x98 and the section header at 0x98 + 240 =
    // 0x188. Its 40 bytes end at 0x1b0, below the 0x200 where the code begins.
    constexpr int PE_OFFSET = 0x80;
    constexpr int OPTIONAL_SIZE = 240;
    constexpr int OPTIONAL_AT = PE_OFFSET + 4 + 20;
    constexpr int SECTION_AT = OPTIONAL_AT + OPTIONAL_SIZE;
    QByteArray file(0x400, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    put<quint32>(file, 0x3c, PE_OFFSET);
    file.replace(PE_OFFSET, 4, QByteArray("PE\0\0", 4));
    put<quint16>(file, PE_OFFSET + 4, 0x8664);  // x86-64
    put<quint16>(file, PE_OFFSET + 6, 1);       // one section
    put<quint16>(file, PE_OFFSET + 20, OPTIONAL_SIZE);
    put<quint16>(file, PE_OFFSET + 22, 0x0022);            // executable, large addresses
    put<quint16>(file, OPTIONAL_AT, 0x20b);                // PE32+
    put<quint32>(file, OPTIONAL_AT + 4, 0x200);            // size of code
    // The entry point equals the section's virtual address, so execution starts at the byte stored
    // at file offset 0x200.
    put<quint32>(file, OPTIONAL_AT + 16, 0x1000);          // entry point
    put<quint32>(file, OPTIONAL_AT + 20, 0x1000);          // base of code
    put<quint64>(file, OPTIONAL_AT + 24, 0x140000000ULL);  // image base
    put<quint32>(file, OPTIONAL_AT + 32, 0x1000);          // section alignment
    put<quint32>(file, OPTIONAL_AT + 36, 0x200);           // file alignment
    put<quint16>(file, OPTIONAL_AT + 40, 6);               // operating system version
    put<quint16>(file, OPTIONAL_AT + 48, 6);               // subsystem version
    put<quint32>(file, OPTIONAL_AT + 56, 0x2000);          // size of image
    put<quint32>(file, OPTIONAL_AT + 60, 0x200);           // size of headers
    put<quint16>(file, OPTIONAL_AT + 68, 3);               // console
    put<quint16>(file, OPTIONAL_AT + 70, 0x8160);
    put<quint64>(file, OPTIONAL_AT + 72, 0x100000);
    put<quint64>(file, OPTIONAL_AT + 80, 0x1000);
    put<quint64>(file, OPTIONAL_AT + 88, 0x100000);
    put<quint64>(file, OPTIONAL_AT + 96, 0x1000);
    // 16 entries of 8 bytes complete the optional header: 112 + 128 = 240.
    put<quint32>(file, OPTIONAL_AT + 108, 16);  // data directories
    file.replace(SECTION_AT, 5, ".text");
    put<quint32>(file, SECTION_AT + 8, 0x200);        // virtual size
    put<quint32>(file, SECTION_AT + 12, 0x1000);      // virtual address
    put<quint32>(file, SECTION_AT + 16, 0x200);       // raw size
    put<quint32>(file, SECTION_AT + 20, 0x200);       // raw offset
    put<quint32>(file, SECTION_AT + 36, 0x60000020);  // code, readable, executable
    file[0x200] = static_cast<char>(0xc3);            // ret
    return file;
}
