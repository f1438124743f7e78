/*
 * Answers HTTPS requests from a table of prepared routes and records what was asked. start() loads
 * the certificate and listens, url() then builds addresses with the port it got, and serve()
 * handles one connection through socket signals. These signals fire in the owner's thread, so that
 * thread must process events while a client waits.
 */
#include "https_server.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

bool HttpsTestServer::start(const QString& certificate, const QString& key) {
    QFile key_file(key);
    if (!key_file.open(QIODevice::ReadOnly)) return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificate);
    if (chain.isEmpty()) return false;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(chain.front());
    tls.setPrivateKey(QSslKey(key_file.readAll(), QSsl::Rsa));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(tls);
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so this drains the queue until it
        // returns null.
        while (QTcpSocket* next = server.nextPendingConnection())
            serve(static_cast<QSslSocket*>(next));
    });
    // Port 0 lets the system pick a free port, so url() is useful only after this succeeds.
    return server.listen(QHostAddress::LocalHost, 0);
}

QUrl HttpsTestServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
}

void HttpsTestServer::serve(QSslSocket* socket) {
    // Both handlers below share this buffer; the disconnected one frees it.
    auto* head = new QByteArray;
    connect(socket, &QSslSocket::disconnected, socket, [socket, head] {
        delete head;
        socket->deleteLater();
    });
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
        // The head may come in pieces, so bytes gather here until the blank line that ends it.
        head->append(socket->readAll());
        const qsizetype end = head->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = head->left(end).split('\n');
        Request request;
        const QList<QByteArray> first = lines.front().split(' ');
        if (first.size() >= 2) request.path = first[1];
        for (const QByteArray& line : lines) {
            // 11 is the length of "user-agent:"; trimmed() also drops the '\r' left by splitting
            // at '\n'.
            if (line.toLower().startsWith("user-agent:"))
                request.user_agent = line.mid(11).trimmed();
        }
        head->clear();
        seen.append(request);

        Route missing;
        missing.status = 404;
        missing.body = "not here";
        const Route answer = routes.value(request.path, missing);
        if (answer.silent) return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
        // Without an override this is the whole body's size even when send cuts it: 1000 of 1400
        // bytes sent still announces 1400.
        const QByteArray length =
            answer.content_length.value_or(QByteArray::number(answer.body.size()));
        if (!length.isEmpty()) response += "Content-Length: " + length + "\r\n";
        response += "Connection: close\r\n\r\n";
        response += answer.send < 0 ? answer.body : answer.body.left(answer.send);
        socket->write(response);
        if (!answer.stall) socket->disconnectFromHost();
    });
}
