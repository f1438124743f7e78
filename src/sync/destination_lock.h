#pragma once

// One run at a time per client drive, across processes and computers. A run holds the lock of
// its destination root (folder_dest) for its whole cycle: a small file created there
// exclusively, naming the computer, the process, when it was taken and the holder's last
// heartbeat, which the holder rewrites every few seconds.
//
// A lock is abandoned when its holder is gone: on the same computer, when its process no longer
// exists; from another computer, when its heartbeat is further than LOCK_STALE_AFTER from this
// computer's clock (older, or ahead of it) and does not change while watched for LOCK_WATCH.
// Watching keeps a clock that runs ahead or behind from taking a live holder's lock. A new run
// takes an abandoned lock over: the file is first renamed aside, which only one of several runs can
// do, and the one that did it takes the lock only when the file renamed is the one it judged
// abandoned.

#include "platform/file_ops.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace arvesto {

// The lock's file in the destination root.
inline const QString LOCK_FILE_NAME = QStringLiteral(".arvesto-lock");
// How often the holder shows it is alive.
inline constexpr std::chrono::seconds LOCK_HEARTBEAT{5};
// A heartbeat older than this by the reader's clock, or as far ahead of it, makes a holder of
// another computer suspect; it is judged gone once its lock stays unchanged while watched for
// LOCK_WATCH.
inline constexpr std::chrono::seconds LOCK_STALE_AFTER{30};
inline constexpr std::chrono::seconds LOCK_WATCH{12};

// Whether a name of the destination root belongs to the lock (its file, or one set aside while
// it was taken over): never a client folder.
bool is_lock_file_name(const QString& name);

// Who holds a destination's lock, as its file tells.
struct LockHolder {
    QString host;  // empty when the file cannot be read as a lock
    qint64 pid = 0;
    QDateTime since;      // local time the lock was taken; invalid when unknown
    QDateTime heartbeat;  // local time of the holder's last heartbeat; invalid when unknown
    // Judged without watching: the process is gone from this computer, or the heartbeat is
    // further than LOCK_STALE_AFTER from this computer's clock. A run would take such a lock
    // over.
    bool abandoned = false;
};

// Who holds the lock of `folder_dest`, read without taking it and without waiting; none when
// no run holds it (no lock file there).
std::optional<LockHolder> read_destination_lock(const QString& folder_dest);

// What a run that finds the lock held says: "Destinația este folosită de sincronizarea de pe
// {host} (proces {pid}), pornită la {since}".
QString lock_busy_text(const LockHolder& holder);

// The name this computer gives itself in a lock: ARVESTO_HOST_NAME when set (for computers
// whose names are not unique), else the system's.
QString lock_host_name();

// A lock held by this process, with its heartbeat on a thread of its own, released (its file
// removed while still this holder's) when destroyed.
class DestinationLock {
public:
    enum class Outcome { taken, busy, failed };
    struct Attempt {
        Outcome outcome = Outcome::failed;
        std::unique_ptr<DestinationLock> lock;  // when taken
        LockHolder holder;                      // when busy
        QString error;                          // when failed: the failure's description
    };
    // Takes the lock of `folder_dest`, over an abandoned one too. Watching a suspect holder
    // ends early, as busy, once `go_on` is false.
    static Attempt take(const QString& folder_dest, const std::atomic<bool>& go_on);

    ~DestinationLock();
    DestinationLock(const DestinationLock&) = delete;
    DestinationLock& operator=(const DestinationLock&) = delete;

    // False once a heartbeat found the lock file gone or another's: the lock was taken over.
    bool held() const { return !lost.load(); }
    const QString& folder() const { return folder_dest; }

private:
    DestinationLock(QString folder, platform::NativePath file, std::string host, std::string token,
                    qint64 started);
    void beat();

    QString folder_dest;
    platform::NativePath file;
    std::string host;
    std::string token;
    qint64 started;
    std::atomic<bool> lost{false};
    std::mutex beat_lock;
    std::condition_variable beat_wake;
    bool ending = false;  // guarded by beat_lock
    std::thread heartbeat;
};

// What a module run is to do about the destination's lock.
struct LockHold {
    enum class Kind {
        go_on,           // held (or none needed: a dry run, or no folder there)
        go_on_unlocked,  // no lock can be made there: the run goes on, removing no leftovers
        refused,         // another run holds it: the run touches nothing there
    };
    Kind kind = Kind::go_on;
    QString text;  // for refused, what the run says; for go_on_unlocked, the failure
};

// The lock of one cycle: taken by the first module run that reaches its destination and held
// by the cycle until it ends, for every module run of the cycle that has the same destination.
class CycleLock {
public:
    // `enabled` false (a dry run): nothing is taken and nothing is refused.
    CycleLock(bool enabled, const std::atomic<bool>& go_on);

    // Holds the lock of `folder_dest` for the cycle. A destination where no lock file can be
    // made (a root the user may not write to) keeps the run from nothing but the removal of
    // leftovers, which it leaves to a run that holds the lock.
    LockHold hold(const QString& folder_dest);
    // Whether the lock is held (and not taken over since): a run may remove leftovers.
    bool held() const { return lock != nullptr && lock->held(); }
    // Whether the lock was held and then taken over by another run.
    bool lost() const { return lock != nullptr && !lock->held(); }

private:
    bool enabled;
    const std::atomic<bool>& go_on;
    std::unique_ptr<DestinationLock> lock;
};

}  // namespace arvesto
