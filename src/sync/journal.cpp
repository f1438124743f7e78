#include "sync/journal.h"

#include "platform/file_ops.h"
#include "platform/lock_file.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "settings/log_rotation.h"
#include "settings/log_words.h"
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

// "{volume}:{file}:{born}" in hex, as journal_line writes it.
std::optional<platform::FileIdentity> identity_of(const QByteArray& field) {
    const QList<QByteArray> parts = field.split(':');
    if (parts.size() != 3) return std::nullopt;
    bool volume_ok = false;
    bool file_ok = false;
    bool born_ok = false;
    const platform::FileIdentity identity{parts[0].toULongLong(&volume_ok, 16),
                                          parts[1].toULongLong(&file_ok, 16),
                                          parts[2].toLongLong(&born_ok, 16)};
    if (!volume_ok || !file_ok || !born_ok) return std::nullopt;
    return identity;
}

std::optional<JournalItem> item_of(const QByteArray& line) {
    const QList<QByteArray> fields = line.split('\t');
    if ((fields.size() != 6 && fields.size() != 7) || fields[1].size() != 1 ||
        !known_kind(fields[1][0])) {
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
    if (fields.size() == 7) {
        item.identity = identity_of(fields[6]);
        if (!item.identity) return std::nullopt;
    }
    return item;
}

}  // namespace

QString copied_entry(const QString& firma, const QString& fisier, const QString& entry) {
    if (entry.isEmpty()) {
        return QStringLiteral("✔️ [") + firma + QStringLiteral("] ") + log_words::COPIAT +
               u' ' + fisier;
    }
    return QStringLiteral("✔️ [") + firma + QStringLiteral("] ") + log_words::EXTRAS + u' ' +
           fisier + u' ' + log_words::ARROW + u' ' + entry;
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
    return QStringLiteral("❌ [") + firma + QStringLiteral("] ") + log_words::EROARE + u' ' +
           fisier + QStringLiteral(": ") + error;
}

QByteArray journal_line(const JournalItem& item) {
    QByteArray line = QByteArray::number(item.company);
    line += '\t';
    line += static_cast<char>(item.kind);
    append_field(line, item.firma);
    append_field(line, item.text);
    append_field(line, item.entry);
    append_field(line, item.target);
    if (item.identity) {
        line += '\t';
        line += QByteArray::number(item.identity->volume, 16);
        line += ':';
        line += QByteArray::number(item.identity->file, 16);
        line += ':';
        line += QByteArray::number(item.identity->born, 16);
    }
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

// The id of the process that wrote a journal, from its name; none for a name not a journal's.
std::optional<qint64> writer_of(const QString& name) {
    if (!name.endsWith(JOURNAL_SUFFIX)) return std::nullopt;
    bool ok = false;
    const qint64 pid = name.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    return ok ? std::optional<qint64>(pid) : std::nullopt;
}

bool written_here(const QString& name) {
    const std::lock_guard held(open_lock);
    return open_journals().contains(name);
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

void RunJournal::finish(bool log_complete) {
    const std::lock_guard held(lock);
    if (file.isEmpty()) return;
    platform::FsError error;
    // Kept for the next run when an entry did not reach the log or the log is not durable;
    // without a log nothing is owed.
    if (where.log_path.isEmpty() ||
        (log_complete && platform::flush_file(to_native(where.log_path), error))) {
        std::error_code ignored;
        std::filesystem::remove(to_native(file), ignored);
    }
    const std::lock_guard registered(open_lock);
    open_journals().remove(name);
    name.clear();
    file.clear();
}

}  // namespace arvesto
