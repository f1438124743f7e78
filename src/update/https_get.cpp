/*
 * Builds the GET requests of the update code under one TLS and redirect policy. https_get_request
 * takes any address as it comes, so callers ask is_https_address first.
 */
#include "update/https_get.h"

#include <QSslConfiguration>

namespace arvesto {

QList<QSslCertificate> ServerTrust::system_roots() {
    return QSslConfiguration::systemCaCertificates();
}

bool is_https_address(const QUrl& address) {
    return address.isValid() && address.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
           !address.host().isEmpty();
}

QNetworkRequest https_get_request(const QUrl& address, const QString& user_agent, int timeout_ms,
                                  const ServerTrust& trust) {
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, user_agent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeout_ms);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default list instead of adding to it: a root missing from `trust` does not
    // count, even when the system knows it.
    tls.setCaCertificates(trust.ca_certificates);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    return request;
}

}  // namespace arvesto
