#include "sync/journal.h"

#include "platform/file_ops.h"
#include "platform/lock_file.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/log_rotation.h"
#include "settings/logger.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

namespace arvesto {
namespace {

const QByteArray HEADER_MARK = QByteArrayLiteral("arvesto-journal 1");
const QString JOURNAL_SUFFIX = QStringLiteral(".jnl");
// Far beyond the journal of the largest office's first sync.
constexpr std::size_t JOURNAL_LIMIT = std::size_t{1} << 30;
constexpr std::size_t LOG_LIMIT = std::size_t{1} << 31;
// "[YYYY-MM-DD HH:MM:SS] " before every entry of a log.
constexpr qsizetype STAMP_LENGTH = 22;

// The journals this process writes: never replayed by it, whatever their names say.
std::mutex open_lock;
QSet<QString>& open_journals() {
    static QSet<QString> names;
    return names;
}
std::atomic<int> journal_count{0};

// A field on one line, tabs and line ends escaped, lone surrogates (a name's bytes that are no
// UTF-8) as \uXXXX so that the name comes back as it was.
void append_field(QByteArray& line, const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            escaped += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\t')) {
            escaped += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\n')) {
            escaped += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            escaped += QStringLiteral("\\r");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            escaped += c;
            escaped += text.at(++i);
        } else if (c.isSurrogate()) {
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            escaped += c;
        }
    }
    line += '\t';
    line += escaped.toUtf8();
}

std::optional<QString> field_text(const QByteArray& field) {
    const QString text = QString::fromUtf8(field);
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\\')) {
            plain += text.at(i);
            continue;
        }
        if (++i >= text.size()) return std::nullopt;
        switch (text.at(i).unicode()) {
            case u'\\':
                plain += QLatin1Char('\\');
                break;
            case u't':
                plain += QLatin1Char('\t');
                break;
            case u'n':
                plain += QLatin1Char('\n');
                break;
            case u'r':
                plain += QLatin1Char('\r');
                break;
            case u'u': {
                bool ok = false;
                const ushort unit = text.mid(i + 1, 4).toUShort(&ok, 16);
                if (!ok || i + 4 >= text.size()) return std::nullopt;
                plain += QChar(unit);
                i += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return plain;
}

bool known_kind(char kind) {
    return QByteArrayView("ECFSTAZXN").contains(kind);
}

std::optional<JournalItem> item_of(const QByteArray& line) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 6 || fields[1].size() != 1 || !known_kind(fields[1][0])) {
        return std::nullopt;
    }
    bool ok = false;
    JournalItem item;
    item.company = fields[0].toInt(&ok);
    item.kind = static_cast<JournalKind>(fields[1][0]);
    const std::optional<QString> firma = field_text(fields[2]);
    const std::optional<QString> text = field_text(fields[3]);
    const std::optional<QString> entry = field_text(fields[4]);
    const std::optional<QString> target = field_text(fields[5]);
    if (!ok || !firma || !text || !entry || !target) return std::nullopt;
    item.firma = *firma;
    item.text = *text;
    item.entry = *entry;
    item.target = *target;
    return item;
}

// What a journal file holds, read up to its last whole line.
struct JournalFile {
    QString module_id;
    QString folder_dest;
    qint64 log_offset = 0;
    int rotated_before = 0;  // how many rotated copies the log had when the journal began
    std::vector<JournalItem> items;
};

std::optional<JournalFile> read_journal(const QString& path) {
    const std::optional<std::vector<char>> bytes =
        platform::read_small_file(to_native(path), JOURNAL_LIMIT);
    if (!bytes) return std::nullopt;
    const QByteArrayView all(bytes->data(), static_cast<qsizetype>(bytes->size()));
    JournalFile journal;
    bool header = true;
    qsizetype start = 0;
    for (qsizetype end = all.indexOf('\n'); end >= 0; end = all.indexOf('\n', start)) {
        const QByteArray line = all.sliced(start, end - start).toByteArray();
        start = end + 1;
        if (header) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() != 5 || fields[0] != HEADER_MARK) return std::nullopt;
            const std::optional<QString> module = field_text(fields[1]);
            const std::optional<QString> dest = field_text(fields[2]);
            bool offset_ok = false;
            bool rotated_ok = false;
            journal.log_offset = fields[3].toLongLong(&offset_ok);
            journal.rotated_before = fields[4].toInt(&rotated_ok);
            if (!module || !dest || !offset_ok || !rotated_ok) return std::nullopt;
            journal.module_id = *module;
            journal.folder_dest = *dest;
            header = false;
            continue;
        }
        std::optional<JournalItem> item = item_of(line);
        if (!item) break;  // what a crash left of the last write
        journal.items.push_back(std::move(*item));
    }
    if (header) return std::nullopt;
    return journal;
}

// An entry as the log holds it, time stamp aside: lone surrogates replaced, lines ended by LF.
QByteArray entry_key(const QString& entry) {
    QString text = entry;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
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
    Replay(LoggedSince& logged_since, const std::function<void(const QString&)>& write_log)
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

private:
    struct Archive {
        QString staging;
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
        log(entry);
        ++written;
    }

    // Whether the file got its final name: logged, or there under it.
    bool published(const QString& entry, const QString& target) const {
        if (logged.has(one_log_line(entry))) return true;
        return !unpublished.contains(target) && platform::path_exists(to_native(target));
    }

    void finish_archive(const JournalItem& item) {
        const Archive done = std::move(*archive);
        archive.reset();
        if (unpublished.contains(item.target)) return;
        const bool shown =
            std::any_of(done.entries.begin(), done.entries.end(),
                        [&](const QString& entry) { return logged.has(one_log_line(entry)); });
        // Until renamed the archive's folder is empty and its entries lie in the staging folder.
        if (!shown &&
            (platform::path_exists(to_native(done.staging)) || !holds_anything(item.target))) {
            return;
        }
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
                } else if (published(entry, item.target)) {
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
                archive = Archive{item.target, {}};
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
    const std::function<void(const QString&)>& log;
    QSet<QString> unpublished;
    std::optional<Archive> archive;
    int fisiere_firma = 0;
    int written = 0;
};

// The id of the process that wrote a journal, from its name; none for a name not a journal's.
std::optional<qint64> writer_of(const QString& name) {
    if (!name.endsWith(JOURNAL_SUFFIX)) return std::nullopt;
    bool ok = false;
    const qint64 pid = name.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok ? std::optional<qint64>(pid) : std::nullopt;
}

bool writer_gone(const QString& name, qint64 pid) {
    if (pid == platform::current_process_id()) {
        const std::lock_guard held(open_lock);
        return !open_journals().contains(name);
    }
    return !platform::process_alive(pid);
}

}  // namespace

QString copied_entry(const QString& firma, const QString& fisier, const QString& entry) {
    if (entry.isEmpty()) {
        return QStringLiteral("✔️ [") + firma + QStringLiteral("] Copiat: ") + fisier;
    }
    return QStringLiteral("✔️ [") + firma + QStringLiteral("] Extras: ") + fisier +
           QStringLiteral(" → ") + entry;
}

QString company_total_entry(const QString& firma, int fisiere_firma) {
    if (fisiere_firma > 0) {
        return QStringLiteral("📊 [") + firma + QStringLiteral("] Total: ") +
               QString::number(fisiere_firma) + QStringLiteral(" fișiere");
    }
    return QStringLiteral("⏭️ [") + firma +
           QStringLiteral("] Fișiere deja existente sau nimic de copiat");
}

QString file_error_entry(const QString& firma, const QString& fisier, const QString& error) {
    return QStringLiteral("❌ [") + firma + QStringLiteral("] Eroare ") + fisier +
           QStringLiteral(": ") + error;
}

QByteArray journal_line(const JournalItem& item) {
    QByteArray line = QByteArray::number(item.company);
    line += '\t';
    line += static_cast<char>(item.kind);
    append_field(line, item.firma);
    append_field(line, item.text);
    append_field(line, item.entry);
    append_field(line, item.target);
    line += '\n';
    return line;
}

QByteArray journal_header(const JournalPlace& place) {
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(to_native(place.log_path), ignored);
    const qint64 offset = ignored ? 0 : static_cast<qint64>(size);
    QByteArray line = HEADER_MARK;
    append_field(line, place.module_id);
    append_field(line, place.folder_dest);
    line += '\t';
    line += QByteArray::number(offset);
    line += '\t';
    line += QByteArray::number(static_cast<qsizetype>(rotated_logs(place.log_path).size()));
    line += '\n';
    return line;
}

int replay_journals(const JournalPlace& place, const std::function<void(const QString&)>& log) {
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
        if (journal && journal->folder_dest != place.folder_dest) continue;
        if (journal) {
            LoggedSince logged(place.log_path, journal->log_offset, journal->rotated_before);
            written += Replay(logged, log).run(std::move(journal->items));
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

RunJournal::RunJournal(JournalPlace journal_place)
    : where(std::move(journal_place)), header(journal_header(where)) {}

RunJournal::~RunJournal() {
    const std::lock_guard held(open_lock);
    if (!name.isEmpty()) open_journals().remove(name);
}

QString RunJournal::write(const QByteArray& records, bool create) {
    const std::lock_guard held(lock);
    if (file.isEmpty()) {
        if (!create) return {};
        platform::FsError error;
        platform::create_directories(to_native(where.folder), error);
        name = QStringLiteral("%1-%2-%3-%4")
                   .arg(platform::current_process_id())
                   .arg(QDateTime::currentMSecsSinceEpoch())
                   .arg(journal_count.fetch_add(1))
                   .arg(where.module_id) +
               JOURNAL_SUFFIX;
        {
            const std::lock_guard registered(open_lock);
            open_journals().insert(name);
        }
        const QString path = path_join(where.folder, name);
        if (platform::create_exclusive(to_native(path), std::string_view(header), error) !=
            platform::Created::created) {
            const std::lock_guard registered(open_lock);
            open_journals().remove(name);
            name.clear();
            return {};
        }
        file = path;
    }
    platform::append_whole(to_native(file), records.constData(),
                           static_cast<std::size_t>(records.size()));
    written = true;
    return file;
}

void RunJournal::sync() {
    const std::lock_guard held(lock);
    if (!written) return;
    platform::FsError error;
    platform::flush_file(to_native(file), error);
    written = false;
}

void RunJournal::finish() {
    const std::lock_guard held(lock);
    if (file.isEmpty()) return;
    platform::FsError error;
    // Kept for the next run when the log is not durable; without a log nothing is owed.
    if (where.log_path.isEmpty() || platform::flush_file(to_native(where.log_path), error)) {
        std::error_code ignored;
        std::filesystem::remove(to_native(file), ignored);
    }
    const std::lock_guard registered(open_lock);
    open_journals().remove(name);
    name.clear();
    file.clear();
}

void CompanyJournal::clear_to_write() {
    const std::lock_guard held(lock);
    cleared = true;
}

std::size_t CompanyJournal::add(JournalKind kind, const QString& firma, const QString& text,
                                const QString& entry, const QString& target, bool waits) {
    JournalItem item{index, kind, firma, text, entry, target};
    const bool on_disk = run != nullptr && kind != JournalKind::plan &&
                         kind != JournalKind::planned_copy && kind != JournalKind::processed &&
                         kind != JournalKind::no_destination;
    const std::lock_guard held(lock);
    if (on_disk) pending += journal_line(item);
    items.push_back({std::move(item), waits ? Outcome::waiting : Outcome::done, {}});
    if (waits) ++waiting;
    return taken + items.size() - 1;
}

void CompanyJournal::settle(std::size_t place, Outcome outcome, const QString& error) {
    const std::lock_guard held(lock);
    Item& item = items.at(place - taken);
    item.outcome = outcome;
    item.error = error;
    --waiting;
    if (outcome != Outcome::done && run != nullptr) {
        pending += journal_line({index, JournalKind::not_published, {}, {}, {}, item.item.target});
    }
}

void CompanyJournal::settled() {
    const std::lock_guard held(lock);
    if (finished) write_finished();
}

QString CompanyJournal::write_before_publish() {
    const std::lock_guard held(lock);
    if (run == nullptr) return {};
    const QString file = run->write(pending, true);
    pending.clear();
    return file;
}

void CompanyJournal::make_durable() {
    write_before_publish();
    if (run != nullptr) run->sync();
}

void CompanyJournal::finish() {
    const std::lock_guard held(lock);
    finished = true;
    write_finished();
}

void CompanyJournal::write_finished() {
    // Only what must survive: a company with nothing published needs no journal file; one whose
    // files still wait keeps its notes for their flush.
    if (pending.isEmpty()) return;
    const bool written = run != nullptr && cleared && !run->write(pending, false).isEmpty();
    if (written || waiting == 0) pending.clear();
}

std::vector<CompanyJournal::Item> CompanyJournal::take_ready(bool& all) {
    const std::lock_guard held(lock);
    std::vector<Item> out;
    while (!items.empty() && items.front().outcome != Outcome::waiting) {
        out.push_back(std::move(items.front()));
        items.pop_front();
        ++taken;
    }
    all = finished && items.empty();
    return out;
}

}  // namespace arvesto
