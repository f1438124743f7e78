#include "sync/destination_lock.h"

#include "platform/fs_error_text.h"
#include "platform/lock_file.h"
#include "platform/native_path.h"

#include <QByteArray>
#include <QList>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace arvesto {
namespace {

constexpr std::size_t LOCK_FILE_LIMIT = 4096;
constexpr auto WATCH_STEP = std::chrono::milliseconds(200);
// A lock file holds nothing from its creation until its holder has written and flushed it:
// read again for this long before it is taken for one cut off between the two.
constexpr auto FRESH_WAIT = std::chrono::seconds(2);
constexpr auto FRESH_STEP = std::chrono::milliseconds(20);
const QByteArray FIRST_LINE = QByteArrayLiteral("arvesto-lock");

// What a lock file says.
struct LockFile {
    bool readable = false;
    std::string host;
    qint64 pid = 0;
    std::string token;
    qint64 started = 0;
    qint64 heartbeat = 0;
};

qint64 now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string new_token() {
    std::random_device device;
    std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, static_cast<std::uint64_t>(generator()));
    return text;
}

// Numbers of fixed width: a heartbeat rewrites the file with as many bytes as it had.
std::string lock_text(const std::string& host, const std::string& token, qint64 started,
                      qint64 heartbeat) {
    char numbers[128];
    std::snprintf(numbers, sizeof(numbers),
                  "pid=%020" PRId64 "\ntoken=%s\nstarted=%020" PRId64 "\nheartbeat=%020" PRId64
                  "\n",
                  static_cast<std::int64_t>(platform::current_process_id()), token.c_str(),
                  static_cast<std::int64_t>(started), static_cast<std::int64_t>(heartbeat));
    return FIRST_LINE.toStdString() + "\nhost=" + host + "\n" + numbers;
}

LockFile parse(const std::vector<char>& bytes) {
    LockFile file;
    const QList<QByteArray> lines =
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).split('\n');
    if (lines.isEmpty() || lines.front() != FIRST_LINE) return file;
    int found = 0;
    for (const QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0) continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        bool number = true;
        if (key == "host") {
            file.host = value.toStdString();
        } else if (key == "pid") {
            file.pid = value.toLongLong(&number);
        } else if (key == "token") {
            file.token = value.toStdString();
        } else if (key == "started") {
            file.started = value.toLongLong(&number);
        } else if (key == "heartbeat") {
            file.heartbeat = value.toLongLong(&number);
        } else {
            continue;
        }
        if (number) ++found;
    }
    file.readable = found == 5 && !file.token.empty();
    return file;
}

std::optional<std::vector<char>> read_lock(const platform::NativePath& file) {
    return platform::read_small_file(file, LOCK_FILE_LIMIT);
}

bool same_host(const std::string& host) {
    return QString::fromUtf8(host).compare(lock_host_name(), Qt::CaseInsensitive) == 0;
}

// The holder's process is gone from this computer.
bool gone_from_here(const LockFile& lock) {
    return lock.readable && same_host(lock.host) && !platform::process_alive(lock.pid);
}

// Far behind our clock, or far ahead of it: a holder whose clock runs ahead and that died would
// otherwise keep the drive until our clock caught up with its last heartbeat.
bool heartbeat_stale(const LockFile& lock) {
    return std::abs(now_seconds() - lock.heartbeat) > LOCK_STALE_AFTER.count();
}

LockHolder holder_of(const LockFile& lock) {
    LockHolder holder;
    if (!lock.readable) return holder;
    holder.host = QString::fromUtf8(lock.host);
    holder.pid = lock.pid;
    holder.since = QDateTime::fromSecsSinceEpoch(lock.started);
    holder.heartbeat = QDateTime::fromSecsSinceEpoch(lock.heartbeat);
    holder.abandoned = gone_from_here(lock) || heartbeat_stale(lock);
    return holder;
}

// Whether the lock file that read `seen` is abandoned. A suspect one (a stale heartbeat, or a
// content that is no lock's, as a holder cut off between creating and writing it leaves) is
// watched: a holder alive rewrites it meanwhile. A file gone meanwhile counts as abandoned, so
// that the caller tries again.
bool abandoned(const platform::NativePath& file, const std::vector<char>& seen,
               const std::atomic<bool>& go_on) {
    const LockFile lock = parse(seen);
    if (gone_from_here(lock)) return true;
    if (lock.readable && !heartbeat_stale(lock)) return false;
    const auto until = std::chrono::steady_clock::now() + LOCK_WATCH;
    while (std::chrono::steady_clock::now() < until) {
        if (!go_on.load()) return false;
        std::this_thread::sleep_for(WATCH_STEP);
    }
    const std::optional<std::vector<char>> again = read_lock(file);
    return !again || *again == seen;
}

// The content of the lock file once it is a lock's, read again for up to FRESH_WAIT while it is
// not (its holder may be writing it); none when the file went meanwhile.
std::optional<std::vector<char>> written_lock(const platform::NativePath& file,
                                              std::vector<char> seen) {
    const auto until = std::chrono::steady_clock::now() + FRESH_WAIT;
    while (!parse(seen).readable && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(FRESH_STEP);
        std::optional<std::vector<char>> again = read_lock(file);
        if (!again) return std::nullopt;
        seen = std::move(*again);
    }
    return seen;
}

// Renames the abandoned lock aside, which of several runs only one can do, and removes it.
// True when the file renamed was the one judged abandoned; one that changed since (its holder
// alive after all) is put back, unless another run has taken the name meanwhile.
bool set_aside(const platform::NativePath& file, const std::vector<char>& seen,
               const std::string& token) {
    const platform::NativePath aside =
        file.parent_path() /
        to_native(LOCK_FILE_NAME + QLatin1Char('.') + QString::fromStdString(token));
    std::error_code error;
    std::filesystem::rename(file, aside, error);
    if (error) return true;  // released or taken meanwhile: the next creation tells
    const std::optional<std::vector<char>> moved = read_lock(aside);
    const bool judged = moved && *moved == seen;
    if (!judged && moved) {
        platform::FsError ignored;
        platform::create_exclusive(file, std::string_view(moved->data(), moved->size()), ignored);
    }
    std::filesystem::remove(aside, error);
    return judged;
}

}  // namespace

bool is_lock_file_name(const QString& name) {
    return name.compare(LOCK_FILE_NAME, Qt::CaseInsensitive) == 0 ||
           name.startsWith(LOCK_FILE_NAME + QLatin1Char('.'), Qt::CaseInsensitive);
}

QString lock_host_name() {
    const QString named = qEnvironmentVariable("ARVESTO_HOST_NAME");
    if (!named.isEmpty()) return named;
    return QString::fromStdString(platform::host_name());
}

std::optional<LockHolder> read_destination_lock(const QString& folder_dest) {
    const platform::NativePath file = to_native(folder_dest) / to_native(LOCK_FILE_NAME);
    const std::optional<std::vector<char>> content = read_lock(file);
    if (!content) {
        if (!platform::path_exists(file)) return std::nullopt;
        return LockHolder{};
    }
    return holder_of(parse(*content));
}

QString lock_busy_text(const LockHolder& holder) {
    if (holder.host.isEmpty()) {
        return QStringLiteral(
                   "Destinația este folosită de o altă sincronizare (%1 nu poate fi "
                   "citit)")
            .arg(LOCK_FILE_NAME);
    }
    return QStringLiteral(
               "Destinația este folosită de sincronizarea de pe %1 (proces %2), "
               "pornită la %3")
        .arg(holder.host, QString::number(holder.pid),
             holder.since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

DestinationLock::Attempt DestinationLock::take(const QString& folder_dest,
                                               const std::atomic<bool>& go_on) {
    const platform::NativePath file = to_native(folder_dest) / to_native(LOCK_FILE_NAME);
    const std::string host = lock_host_name().toStdString();
    const std::string token = new_token();
    Attempt attempt;
    // A few rounds: each that finds the lock gone or abandoned creates it anew, and each
    // creation that fails was beaten by another run.
    for (int round = 0; round < 3; ++round) {
        const qint64 started = now_seconds();
        platform::FsError error;
        switch (platform::create_exclusive(file, lock_text(host, token, started, started), error)) {
            case platform::Created::created:
                attempt.outcome = Outcome::taken;
                attempt.lock.reset(new DestinationLock(folder_dest, file, host, token, started));
                return attempt;
            case platform::Created::failed:
                attempt.error = describe(error);
                return attempt;
            case platform::Created::exists:
                break;
        }
        std::optional<std::vector<char>> seen = read_lock(file);
        if (seen) seen = written_lock(file, std::move(*seen));
        if (!seen) {
            if (!platform::path_exists(file)) continue;  // released meanwhile
            attempt.outcome = Outcome::busy;
            return attempt;
        }
        attempt.outcome = Outcome::busy;
        attempt.holder = holder_of(parse(*seen));
        if (!abandoned(file, *seen, go_on) || !set_aside(file, *seen, token)) return attempt;
    }
    return attempt;
}

DestinationLock::DestinationLock(QString folder, platform::NativePath lock_file,
                                 std::string host_name, std::string own_token, qint64 taken_at)
    : folder_dest(std::move(folder)),
      file(std::move(lock_file)),
      host(std::move(host_name)),
      token(std::move(own_token)),
      started(taken_at),
      heartbeat([this] {
          std::unique_lock held_lock(beat_lock);
          while (!beat_wake.wait_for(held_lock, LOCK_HEARTBEAT, [this] { return ending; })) {
              held_lock.unlock();
              beat();
              held_lock.lock();
              if (lost.load()) return;
          }
      }) {}

void DestinationLock::beat() {
    const std::optional<std::vector<char>> content = read_lock(file);
    platform::FsError ignored;
    const std::string text = lock_text(host, token, started, now_seconds());
    if (content) {
        if (parse(*content).token != token) {
            lost = true;
        } else {
            platform::rewrite_in_place(file, text, ignored);
        }
    } else if (!platform::path_exists(file)) {
        // Removed by hand, or renamed aside by a run that will find it changed: made again, so
        // that a run about to take it finds it alive; when another has taken it, the next beat
        // finds that.
        platform::create_exclusive(file, text, ignored);
    }
}

DestinationLock::~DestinationLock() {
    {
        const std::lock_guard held_lock(beat_lock);
        ending = true;
    }
    beat_wake.notify_all();
    heartbeat.join();
    const std::optional<std::vector<char>> content = read_lock(file);
    if (content && parse(*content).token == token) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
}

CycleLock::CycleLock(bool take_locks, const std::atomic<bool>& running)
    : enabled(take_locks), go_on(running) {}

LockHold CycleLock::hold(const QString& folder_dest) {
    if (!enabled) return {};
    if (lock != nullptr && lock->folder() == folder_dest) return {};
    lock.reset();
    if (folder_dest.isEmpty() || !platform::is_directory(to_native(folder_dest))) return {};
    DestinationLock::Attempt attempt = DestinationLock::take(folder_dest, go_on);
    switch (attempt.outcome) {
        case DestinationLock::Outcome::taken:
            lock = std::move(attempt.lock);
            return {};
        case DestinationLock::Outcome::busy:
            return {LockHold::Kind::refused, lock_busy_text(attempt.holder)};
        case DestinationLock::Outcome::failed:
            break;
    }
    return {LockHold::Kind::go_on_unlocked, attempt.error};
}

}  // namespace arvesto
