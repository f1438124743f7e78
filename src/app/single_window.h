#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace arvesto {

// One window per data folder. The first start of the program on a data folder holds a lock
// file there and listens on a local socket named after the folder; a later start finds the
// lock held, asks the running window through the socket to show itself, and ends. A lock
// left by a program that crashed is taken over (its process is gone).
//
// Qt's lock file and local socket carry the systems' differences: a named pipe on Windows, a
// socket file on POSIX.
class SingleWindow : public QObject {
    Q_OBJECT

public:
    explicit SingleWindow(const QString& appdata_dir, QObject* parent = nullptr);

    // Whether this is the data folder's first window: it then listens for later starts.
    bool first() const { return listening != nullptr; }
    // In a later start: asks the running window to show itself; false when it did not answer.
    bool show_running() const;
    // What the first window does when a later start asks it to show itself.
    void on_show_request(std::function<void()> show);

private:
    QString server_name;
    QLockFile lock;
    QLocalServer* listening = nullptr;
    std::function<void()> show_request;
};

// The local socket's name for a data folder: the same for every start on it.
QString window_server_name(const QString& appdata_dir);

}  // namespace arvesto
