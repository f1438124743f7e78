#include "app/single_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace arvesto {
namespace {

constexpr int ANSWER_MS = 3000;
const QByteArray SHOW = QByteArrayLiteral("show\n");

}  // namespace

QString window_server_name(const QString& appdata_dir) {
    // Hashed: a socket's name is short on some systems, and a path holds characters that a
    // name may not.
    const QString folder = QDir::cleanPath(QDir(appdata_dir).absolutePath()).toLower();
    return QStringLiteral("arvesto-") +
           QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(24));
}

SingleWindow::SingleWindow(const QString& appdata_dir, QObject* parent)
    : QObject(parent),
      server_name(window_server_name(appdata_dir)),
      lock(QDir(appdata_dir).filePath(QStringLiteral("arvesto-window.lock"))) {
    // A lock is stale only when its process is gone, never by its age. A data folder where no
    // lock can be made at all keeps the window from nothing.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) return;
    // A socket left by a window that crashed would keep the name taken.
    QLocalServer::removeServer(server_name);
    listening = new QLocalServer(this);
    listening->setSocketOptions(QLocalServer::UserAccessOption);
    if (!listening->listen(server_name)) return;
    connect(listening, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = listening->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(SHOW) && show_request) show_request();
            });
        }
    });
}

bool SingleWindow::show_running() const {
    QLocalSocket socket;
    socket.connectToServer(server_name);
    if (!socket.waitForConnected(ANSWER_MS)) return false;
    socket.write(SHOW);
    const bool sent = socket.waitForBytesWritten(ANSWER_MS);
    socket.disconnectFromServer();
    return sent;
}

void SingleWindow::on_show_request(std::function<void()> show) {
    show_request = std::move(show);
}

}  // namespace arvesto
