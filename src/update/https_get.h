#pragma once

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace arvesto {

// The roots a server's certificate must chain to: the system's own unless told otherwise.
struct ServerTrust {
    QList<QSslCertificate> ca_certificates = system_roots();

    static QList<QSslCertificate> system_roots();
};

// True for an https address with a host (the scheme's letter case ignored).
bool is_https_address(const QUrl& address);

// A GET of an https address: the server verified against `trust`, redirects followed but never
// to a less safe scheme, and `timeout_ms` bounding the connection and every wait for data.
QNetworkRequest https_get_request(const QUrl& address, const QString& user_agent, int timeout_ms,
                                  const ServerTrust& trust);

}  // namespace arvesto
