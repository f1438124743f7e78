#include "support/office_fixture.h"

#include "settings/app_paths.h"
#include "sync/standard_cycle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace arvesto::test {

namespace {

const QString HYPHEN_LINE = QString(40, QLatin1Char('-'));

// Writes the low byte first and drops anything above 16 bits, which append_le32() relies on for
// its two halves.
void append_le16(QByteArray& bytes, quint32 value) {
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

void append_le32(QByteArray& bytes, quint32 value) {
    append_le16(bytes, value & 0xFFFF);
    append_le16(bytes, value >> 16);
}

// Bitwise CRC-32 in its reflected form, as ZIP uses it: the register starts at all ones and is
// inverted at the end, so empty data gives 0.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into the upper bits of
        // the register.
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

}  // namespace

Office::Office() {
    const AppPaths paths = AppPaths::in_folder(dir.filePath(QStringLiteral("appdata/Arvesto")));
    // The data folders are made before the settings store and the logger are built on them; the
    // logger comes last because it takes the store.
    create_data_folders(paths, nullptr);
    config_ = std::make_unique<ConfigManager>(paths);
    logger_ = std::make_unique<Logger>(*config_);
    for (const QString& module : {QStringLiteral("declaratii"), QStringLiteral("facturi"),
                                  QStringLiteral("spv"), QStringLiteral("etransport")}) {
        QDir().mkpath(archive(module));
        set("folder_" + module.toStdString(), archive(module).toStdString());
        set("luna_minima_" + module.toStdString(), "");
        set("sync_" + module.toStdString(), true);
    }
    QDir().mkpath(dest());
    set("folder_dest", dest().toStdString());
}

QString Office::archive(const QString& module) const {
    return dir.filePath(QStringLiteral("arhiva/") + module);
}

QString Office::dest() const {
    return dir.filePath(QStringLiteral("Z"));
}

// An id that matches no row of the cycle runs nothing and reports nothing, so a misspelt module
// shows up only as an empty log and no statuses.
void Office::run(const QString& module, const RunOptions& options) {
    for (const ModuleRun& row : standard_cycle()) {
        if (row.id == module) {
            with_context(module, row.run, options);
        }
    }
}

int Office::workers() {
    return qEnvironmentVariableIntValue("ARVESTO_TEST_WORKERS");
}

void Office::with_context(const QString& module, const std::function<void(ModuleContext&)>& body,
                          const RunOptions& given) {
    RunOptions options = given;
    if (options.workers == 0) {
        options.workers = workers();
    }
    ModuleContext ctx{
        module,
        *config_,
        *logger_,
        running,
        [this](ModuleState state, const QString& message) {
            const QString status = module_state_text(state);
            statuses.append(message.isEmpty() ? status : status + QStringLiteral(": ") + message);
        },
        options,
        {}};
    body(ctx);
}

// A missing or unreadable log gives an empty list, the same as a log without entries.
QStringList Office::log(const QString& module) const {
    QFile file(config_->get_text("log_" + module.toStdString()));
    QStringList messages;
    if (!file.open(QIODevice::ReadOnly)) {
        return messages;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {  // the text ends in a line break
        const QString& line = lines.at(i);
        // A frame is "[" at 0, a 19-character time, "]" at 20 and a space at 21, so the message
        // starts at 22. In "[2024-05-01 10:00:00] Gata" that leaves "Gata"; a length of exactly 22
        // is an entry with an empty message.
        if (line.startsWith(QLatin1Char('[')) && line.size() >= 22 &&
            line.at(20) == QLatin1Char(']')) {
            messages.append(line.mid(22));
        } else if (!messages.isEmpty()) {
            // A line without a frame continues the entry before it, joined by "\n" although the
            // file separates lines with "\r\n". Before the first framed line there is nothing to
            // continue, and it is dropped.
            messages.last() += QLatin1Char('\n') + line;
        }
    }
    return messages;
}

QStringList Office::body(const QString& module) const {
    const QStringList all = log(module);
    const qsizetype first = all.indexOf(HYPHEN_LINE);
    const qsizetype last = all.lastIndexOf(HYPHEN_LINE);
    // Needs two separate hyphen lines. With them at indexes 1 and 4, mid(2, 2) returns entries 2
    // and 3; with one or none the body is empty.
    if (first < 0 || last <= first) {
        return {};
    }
    return all.mid(first + 1, last - first - 1);
}

void Office::clear_log(const QString& module) const {
    QFile::remove(config_->get_text("log_" + module.toStdString()));
}

bool put(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool put_folder(const QString& path) {
    return QDir().mkpath(path);
}

// A file that can't be opened reads as empty, so this alone doesn't tell a missing file from an
// empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList tree(const QString& folder) {
    QStringList found;
    const QDir base(folder);
    // Links to folders are listed but not entered, since FollowSymlinks is not given; below they
    // also get no trailing slash.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        found.append(base.relativeFilePath(path) +
                     (info.isDir() && !info.isSymLink() ? QStringLiteral("/") : QString()));
    }
    // The iterator promises no order, so sorting is what makes the result comparable with a fixed
    // list.
    found.sort();
    return found;
}

bool has_entry(const QString& path) {
    const QFileInfo info(path);
    // Compares against the names as the folder lists them, because an existence check would accept
    // another letter case where the file system ignores case.
    return QDir(info.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .contains(info.fileName(), Qt::CaseSensitive);
}

QString os_neutral(QString text) {
#ifdef Q_OS_WIN
    // The wording ends lazily before ": '", a line break or the end of the text, so a quoted path
    // after it survives: "[WinError 3] Not found: 'a\b'" ends up as "[error]: 'a/b'".
    static const QRegularExpression failure(
        QStringLiteral(R"(\[(?:Errno|WinError) -?\d+\] [^'\n]*?(?=: '|\n|$))"));
    text.replace(failure, QStringLiteral("[error]"));
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return text;
}

QString os_error_prefix(int posix_code) {
#ifdef Q_OS_WIN
    Q_UNUSED(posix_code);
    return QStringLiteral("[WinError ");
#else
    return posix_code < 0 ? QStringLiteral("[Errno ")
                          : QStringLiteral("[Errno %1] ").arg(posix_code);
#endif
}

QStringList os_neutral(const QStringList& lines) {
    QStringList result;
    for (const QString& line : lines) result.append(os_neutral(line));
    return result;
}

// Fills two buffers in one pass: each entry's local header and data go to the archive, its central
// directory record to the other. The directory is appended after the last entry, followed by the
// end record that locates it.
QByteArray zip_bytes(const QList<ZipEntry>& entries) {
    QByteArray archive;
    QByteArray directory;
    for (const ZipEntry& entry : entries) {
        // Taken before the local header is written, as the directory must point at that header. An
        // entry with a 1-byte name and 5 bytes of content takes 30 + 1 + 5 bytes, so the next one
        // starts at 36.
        const quint32 offset = static_cast<quint32>(archive.size());
        // Flipping one bit guarantees a checksum that differs from the real one.
        const quint32 crc = crc32(entry.content) ^ (entry.bad_crc ? 0x1u : 0x0u);
        const quint32 size = static_cast<quint32>(entry.content.size());
        const quint32 flags = entry.utf8_flag ? 0x0800u : 0u;
        const auto name_size = static_cast<quint32>(entry.name.size());

        append_le32(archive, 0x04034b50u);
        append_le16(archive, 20);
        append_le16(archive, flags);
        append_le16(archive, entry.method);
        append_le16(archive, 0);       // time
        // Packed as years since 1980, month and day: 44 << 9 | 1 << 5 | 1 is 0x5821.
        append_le16(archive, 0x5821);  // date: 2024-01-01
        append_le32(archive, crc);
        // Compressed and uncompressed size are the same because the data is stored as it is,
        // whatever method the entry claims.
        append_le32(archive, size);
        append_le32(archive, size);
        append_le16(archive, name_size);
        append_le16(archive, 0);
        archive += entry.name;
        archive += entry.content;

        // Repeats the values of the local header, so a wrong checksum or a claimed method is the
        // same in both places.
        append_le32(directory, 0x02014b50u);
        append_le16(directory, 20);
        append_le16(directory, 20);
        append_le16(directory, flags);
        append_le16(directory, entry.method);
        append_le16(directory, 0);
        append_le16(directory, 0x5821);
        append_le32(directory, crc);
        append_le32(directory, size);
        append_le32(directory, size);
        append_le16(directory, name_size);
        append_le16(directory, 0);  // extra
        append_le16(directory, 0);  // comment
        append_le16(directory, 0);  // disk
        append_le16(directory, 0);  // internal attributes
        append_le32(directory, 0);  // external attributes
        append_le32(directory, offset);
        directory += entry.name;
    }
    // Must be read before the directory is appended, while the archive's size is still the
    // position where the directory will begin.
    const auto directory_offset = static_cast<quint32>(archive.size());
    archive += directory;
    append_le32(archive, 0x06054b50u);
    append_le16(archive, 0);
    append_le16(archive, 0);
    // The entry count goes in twice, for this disk and for the whole archive; each field has 16
    // bits, which limits the list to 65535 entries.
    append_le16(archive, static_cast<quint32>(entries.size()));
    append_le16(archive, static_cast<quint32>(entries.size()));
    append_le32(archive, static_cast<quint32>(directory.size()));
    append_le32(archive, directory_offset);
    append_le16(archive, 0);
    return archive;
}

}  // namespace arvesto::test
