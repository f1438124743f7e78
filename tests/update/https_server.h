#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslServer>
#include <QString>
#include <QUrl>

#include <optional>

// An HTTPS server on 127.0.0.1 for the tests, in the test's own thread: each path answers as
// its route says, and every request is recorded.
class HttpsTestServer : public QObject {
    Q_OBJECT

public:
    struct Route {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The "Content-Length" sent: the body's size unless set; "" sends none.
        std::optional<QByteArray> content_length;
        // Only this many bytes of the body are sent (all when negative).
        qint64 send = -1;
        // After what is sent, keep the connection open without a word (a stalled server).
        bool stall = false;
        // Send nothing at all, not even the status line.
        bool silent = false;
    };

    struct Request {
        QByteArray path;
        QByteArray user_agent;
    };

    bool start(const QString& certificate, const QString& key);
    QUrl url(const QString& path) const;
    void route(const QByteArray& path, Route answer) { routes.insert(path, std::move(answer)); }
    const QList<Request>& requests() const { return seen; }

private:
    void serve(class QSslSocket* socket);

    QSslServer server;
    QHash<QByteArray, Route> routes;
    QList<Request> seen;
};
