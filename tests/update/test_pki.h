#pragma once

#include "platform/code_signature.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

// Certificates made with openssl in a folder of the test's own: a test root, a server
// certificate for 127.0.0.1 and code-signing certificates, each trusted only where a test
// names the root.
class TestPki {
public:
    // Makes the root, the server certificate and the signing certificates under `folder`.
    // False when openssl fails (its output in `error()`).
    bool make(const QString& folder);
    QString error() const { return failure; }

    QString root_certificate() const { return dir + "/root.crt"; }
    QString server_certificate() const { return dir + "/server.crt"; }
    QString server_key() const { return dir + "/server.key"; }
    // Trusted roots for the server: the system's and the test root.
    QList<QSslCertificate> trusted_roots() const;
    // The system's CA bundle followed by the test root, for the signature check.
    QString ca_bundle() const { return dir + "/bundle.crt"; }

    // The publisher the tests stand for, and whom the update trusts for it: the subject of
    // the trusted signer and the system's roots with the test root.
    static constexpr auto PUBLISHER = "/CN=Arvesto test signer trusted";
    arvesto::platform::SignaturePolicy policy() const {
        return {PUBLISHER, ca_bundle().toStdString()};
    }

    // trusted: our publisher under the test root; other: another publisher under the same
    // root; untrusted: under a root nobody trusts; expired: ours, ended in 2021.
    enum class Signer { trusted, other, untrusted, expired };
    // Signs `in` into `out` with osslsigncode.
    bool sign(const QString& in, const QString& out, Signer signer);

private:
    bool run(const QString& program, const QStringList& arguments);
    bool make_signer(const QString& name, const QString& subject, const QString& ca,
                     const QStringList& dates);

    QString dir;
    QString failure;
};

// A minimal 64-bit Windows program file (one section that returns at once), enough for
// Authenticode signing and checking.
QByteArray minimal_pe_file();
