#include "sync/journal_replay.h"

#include "platform/file_ops.h"
#include "platform/lock_file.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "platform/real_path.h"
#include "settings/log_rotation.h"
#include "settings/logger.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace arvesto {
namespace {

constexpr std::size_t LOG_LIMIT = std::size_t{1} << 31;
// "[YYYY-MM-DD HH:MM:SS] " before every entry of a log.
constexpr qsizetype STAMP_LENGTH = 22;

// An entry as the log holds it, time stamp aside: lone surrogates replaced, lines ended by LF.
QByteArray entry_key(const QString& entry) {
    QString text = with_bad_units_replaced(entry);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.toUtf8();
}

bool is_stamp(QByteArrayView line) {
    if (line.size() < STAMP_LENGTH || line[0] != '[' || line[20] != ']' || line[21] != ' ') {
        return false;
    }
    static constexpr std::string_view SHAPE = "[0000-00-00 00:00:00] ";
    for (qsizetype i = 0; i < STAMP_LENGTH; ++i) {
        const bool digit = SHAPE[static_cast<std::size_t>(i)] == '0';
        if (digit != (line[i] >= '0' && line[i] <= '9')) return false;
    }
    return true;
}

// The entries a log holds after the journal began, time stamps aside, each with how often.
class LoggedSince {
public:
    LoggedSince(const QString& log_path, qint64 offset, int rotated_before) {
        const std::vector<RotatedLog> rotated = rotated_logs(log_path);
        qint64 from = offset;
        for (std::size_t i = static_cast<std::size_t>(std::max(rotated_before, 0));
             i < rotated.size(); ++i) {
            add(rotated[i].path, from);
            from = 0;
        }
        add(log_path, from);
    }

    // Whether the entry was logged, counting it off once.
    bool take(const QString& entry) {
        const auto found = counts.find(entry_key(entry));
        if (found == counts.end() || *found == 0) return false;
        --*found;
        return true;
    }
    bool has(const QString& entry) const { return counts.value(entry_key(entry)) > 0; }

private:
    void add(const QString& path, qint64 from) {
        const std::optional<std::vector<char>> bytes =
            platform::read_small_file(to_native(path), LOG_LIMIT);
        if (!bytes || static_cast<qint64>(bytes->size()) < from) return;
        const QByteArrayView all(bytes->data(), static_cast<qsizetype>(bytes->size()));
        QByteArray entry;
        bool open = false;
        qsizetype start = from;
        while (start < all.size()) {
            qsizetype end = all.indexOf("\r\n", start);
            if (end < 0) end = all.size();
            const QByteArrayView line = all.sliced(start, end - start);
            start = end + 2;
            if (is_stamp(line)) {
                if (open) ++counts[entry];
                entry = line.sliced(STAMP_LENGTH).toByteArray();
                open = true;
            } else if (open) {
                entry += '\n';
                entry += line.toByteArray();
            }
        }
        if (open) ++counts[entry];
    }

    QHash<QByteArray, int> counts;
};

bool holds_anything(const QString& folder) {
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    return platform::list_directory(to_native(folder), entries, error) && !entries.empty();
}

// Writes what one journal owes the log, company by company in listing order.
class Replay {
public:
    Replay(LoggedSince& logged_since, const std::function<bool(const QString&)>& write_log)
        : logged(logged_since), log(write_log) {}

    int run(std::vector<JournalItem> items) {
        for (const JournalItem& item : items) {
            if (item.kind == JournalKind::not_published) unpublished.insert(item.target);
        }
        std::stable_sort(
            items.begin(), items.end(),
            [](const JournalItem& a, const JournalItem& b) { return a.company < b.company; });
        int company = -1;
        for (const JournalItem& item : items) {
            if (item.company != company) {
                company = item.company;
                fisiere_firma = 0;
                archive.reset();
            }
            apply(item);
        }
        return written;
    }
    // Whether an entry it owed did not reach the log.
    bool incomplete() const { return lost; }

private:
    struct Archive {
        QString staging;
        std::optional<platform::FileIdentity> identity;  // the staging folder's
        QStringList entries;
    };

    // An entry as the run logs it: on one line (one_log_line), or, for an entry of several
    // lines, each of them so.
    void show(const QString& text, bool lines = false) {
        QString entry = one_log_line(text);
        if (lines) {
            QStringList parts = text.split(QLatin1Char('\n'));
            for (QString& part : parts) part = one_log_line(part);
            entry = parts.join(QLatin1Char('\n'));
        }
        if (logged.take(entry)) return;
        if (!log(entry)) lost = true;
        ++written;
    }

    // Whether the file (or folder) of `identity` is what has the name; without one, anything.
    static bool ours_at(const QString& target,
                        const std::optional<platform::FileIdentity>& identity) {
        if (!identity) return platform::path_exists(to_native(target));
        return platform::identity_at(to_native(target)) == identity;
    }

    // Whether the file got its final name: logged, or there under it. A file another run put
    // there after this one's temporary was removed is that run's to log.
    bool published(const QString& entry, const JournalItem& item) const {
        if (logged.has(one_log_line(entry))) return true;
        return !unpublished.contains(item.target) && ours_at(item.target, item.identity);
    }

    // Whether the archive's staging folder got the name `target`: the folder there is it, or,
    // known by names alone, the staging folder is gone and the target's folder, empty until
    // renamed, holds its entries.
    static bool renamed(const Archive& archive, const QString& target) {
        if (archive.identity) return ours_at(target, archive.identity);
        return !platform::path_exists(to_native(archive.staging)) && holds_anything(target);
    }

    void finish_archive(const JournalItem& item) {
        const Archive done = std::move(*archive);
        archive.reset();
        if (unpublished.contains(item.target)) return;
        const bool shown =
            std::any_of(done.entries.begin(), done.entries.end(),
                        [&](const QString& entry) { return logged.has(one_log_line(entry)); });
        if (!shown && !renamed(done, item.target)) return;
        for (const QString& entry : done.entries) {
            show(entry);
            ++fisiere_firma;
        }
    }

    void apply(const JournalItem& item) {
        switch (item.kind) {
            case JournalKind::entry:
                show(item.text, true);
                break;
            case JournalKind::counted:
                if (archive) {
                    archive->entries.append(item.text);
                    break;
                }
                show(item.text);
                ++fisiere_firma;
                break;
            case JournalKind::file: {
                const QString entry = copied_entry(item.firma, item.text, item.entry);
                if (archive) {
                    archive->entries.append(entry);
                } else if (published(entry, item)) {
                    show(entry);
                    ++fisiere_firma;
                }
                break;
            }
            case JournalKind::company_start:
                fisiere_firma = 0;
                break;
            case JournalKind::company_total:
                show(company_total_entry(item.firma, fisiere_firma));
                break;
            case JournalKind::archive_start:
                archive = Archive{item.target, item.identity, {}};
                break;
            case JournalKind::archive_end:
                if (archive) finish_archive(item);
                break;
            case JournalKind::archive_abandoned:
                archive.reset();
                break;
            case JournalKind::not_published:
            case JournalKind::plan:
            case JournalKind::planned_copy:
            case JournalKind::processed:
            case JournalKind::no_destination:
                break;
        }
    }

    LoggedSince& logged;
    const std::function<bool(const QString&)>& log;
    QSet<QString> unpublished;
    std::optional<Archive> archive;
    int fisiere_firma = 0;
    int written = 0;
    bool lost = false;
};

// Whether the drive a journal was written for is the run's: written alike, or leading to one
// folder (a separator at the end, a link on the way), as after the setting was typed anew.
bool same_drive(const QString& written_for, const QString& folder_dest) {
    return written_for == folder_dest || platform::real_path(to_native(written_for)) ==
                                             platform::real_path(to_native(folder_dest));
}

bool writer_gone(const QString& name, qint64 pid) {
    if (pid == platform::current_process_id()) return !written_here(name);
    return !platform::process_alive(pid);
}

}  // namespace

int replay_journals(const JournalPlace& place, const std::function<bool(const QString&)>& log) {
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    if (!platform::list_directory(to_native(place.folder), entries, error)) return 0;
    QStringList names;
    for (const platform::DirEntry& entry : entries) {
        const QString name = from_native(entry.name);
        const std::optional<qint64> pid = writer_of(name);
        if (entry.type == platform::EntryType::file && pid && writer_gone(name, *pid)) {
            names.append(name);
        }
    }
    // Oldest first: the names hold when each began.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char('-'), 1, 1).toLongLong() <
               b.section(QLatin1Char('-'), 1, 1).toLongLong();
    });
    int written = 0;
    std::vector<QString> replayed;
    for (const QString& name : names) {
        const QString path = path_join(place.folder, name);
        std::optional<JournalFile> journal = read_journal(path);
        if (journal && journal->module_id != place.module_id) continue;
        if (journal && !same_drive(journal->folder_dest, place.folder_dest)) continue;
        if (journal) {
            LoggedSince logged(place.log_path, journal->log_offset, journal->rotated_before);
            Replay replay(logged, log);
            written += replay.run(std::move(journal->items));
            if (replay.incomplete()) continue;
        }
        replayed.push_back(path);
    }
    // Removed only once what they held is durable in the log.
    if (written > 0 && !platform::flush_file(to_native(place.log_path), error)) return written;
    for (const QString& path : replayed) {
        std::error_code ignored;
        std::filesystem::remove(to_native(path), ignored);
    }
    return written;
}

}  // namespace arvesto
