#include "sync/zip_rule.h"

#include "platform/file_ops.h"
#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "sync/copy_batch.h"
#include "sync/journal.h"

#include <zip.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace arvesto {

namespace {

const QChar SEP = QLatin1Char('\\');

// What remains of a name written with "\" separators after its drive or UNC prefix,
// as Windows tells them apart.
QString without_drive(const QString& name) {
    if (name.startsWith(QStringLiteral("\\\\"))) {
        const qsizetype start =
            name.left(8).compare(QStringLiteral("\\\\?\\UNC\\"), Qt::CaseInsensitive) == 0 ? 8 : 2;
        const qsizetype server_end = name.indexOf(SEP, start);
        if (server_end < 0) {
            return {};
        }
        const qsizetype share_end = name.indexOf(SEP, server_end + 1);
        return share_end < 0 ? QString() : name.mid(share_end);
    }
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) {
        return name.mid(2);
    }
    return name;
}

QString sanitized_component(QString component) {
    for (QChar& c : component) {
        if (QStringView(u":<>|\"?*").contains(c)) {
            c = QLatin1Char('_');
        }
    }
    qsizetype end = component.size();
    while (end > 0 && (component.at(end - 1) == QLatin1Char('.') ||
                       component.at(end - 1) == QLatin1Char(' '))) {
        --end;
    }
    component.truncate(end);
    return component;
}

QString join_all(const QString& folder, const QStringList& names, qsizetype count) {
    QString path = folder;
    for (qsizetype i = 0; i < count; ++i) {
        path = path_join(path, names.at(i));
    }
    return path;
}

// A failure of libzip, described on one line with the archive's path.
QString zip_failure(zip_error_t* error, const QString& arhiva) {
    return QStringLiteral("[ZipError %1] %2: '%3'")
        .arg(QString::number(zip_error_code_zip(error)),
             QString::fromUtf8(zip_error_strerror(error)).simplified(), arhiva);
}

QString zip_failure(int code, const QString& arhiva) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = zip_failure(&error, arhiva);
    zip_error_fini(&error);
    return text;
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Whether the listing of `folder`, or the tree under it, holds anything but folders and
// stale temporaries: a document a user could have put there, or an entry of the archive, one
// named like a temporary too. Links are never followed (a link counts as held). The folders
// seen are appended to `folders`, each after its parent.
bool holds_documents(CopyBatch& batch, const platform::NativePath& folder,
                     const std::vector<platform::DirEntry>& listing,
                     std::vector<platform::NativePath>& folders) {
    for (const platform::DirEntry& entry : listing) {
        if (platform::is_stale_temporary(entry)) {
            continue;
        }
        if (entry.type != platform::EntryType::directory) {
            return true;
        }
        const platform::NativePath sub = folder / entry.name;
        folders.push_back(sub);
        // A file of this run still under its temporary name must not pass for a leftover.
        batch.before_listing(from_native(sub));
        std::vector<platform::DirEntry> entries;
        platform::FsError error;
        if (!platform::list_directory(sub, entries, error) ||
            holds_documents(batch, sub, entries, folders)) {
            return true;
        }
    }
    return false;
}

// Whether the target folder holds anything that decides the archive was unpacked already.
// Temporaries left by a cut-short copy or unpacking do not count, nor do folders holding
// nothing else (what crashes of earlier versions left): these are removed, so that the
// archive is unpacked whole.
bool holds_anything(RunOutput& out, CopyBatch& batch, const QString& folder) {
    const platform::NativePath native = to_native(folder);
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    // No folder there (or a file, or a link leading nowhere) cannot be listed.
    if (!platform::list_directory(native, entries, error)) {
        return false;
    }
    if (out.may_remove_leftovers()) {
        platform::remove_stale_temporaries(native, entries);
    }
    std::vector<platform::NativePath> folders;
    if (holds_documents(batch, native, entries, folders)) {
        return true;
    }
    if (out.may_remove_leftovers()) {
        // The target folder itself stays: the unpacking begins by making it.
        platform::remove_leftovers(folders);
    }
    return false;
}

// Writes the entry's decompressed content to `target` and stages it in `batch`, which logs
// and counts it once published. Answers the failure, if any.
std::optional<QString> extract_file(zip_t* archive, zip_uint64_t index, const QString& arhiva,
                                    const QString& fisier, const QString& name,
                                    const QString& firma, const QString& target, RunOutput& out,
                                    CopyBatch& batch) {
    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        return zip_failure(zip_get_error(archive), arhiva);
    }
    platform::StagedFile staged;
    QString error;
    if (!batch.open_entry(target, staged, error)) {
        return error;
    }
    platform::FsError fs_error;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (read < 0) {
            return zip_failure(zip_file_get_error(entry.get()), arhiva);
        }
        if (read == 0) {
            break;
        }
        if (!staged.write(buffer.data(), static_cast<std::size_t>(read), fs_error)) {
            return describe(fs_error);
        }
    }
    if (!batch.add_entry(out, std::move(staged), target, fisier, name, firma, error)) {
        return error;
    }
    return std::nullopt;
}

// Archives up to this size are read whole in one go and unpacked from memory: libzip reading
// the file itself seeks and reads about ten times, each a round trip on a share.
constexpr std::size_t ARCHIVE_READ_WHOLE = 4 * 1024 * 1024;

// The archive opened from `content` when that was read, else from its file, which gives a
// file that cannot be read, a larger one and an empty one (which a buffer would take for an
// archive without entries) libzip's own handling and description. None, with the
// description in `failure`, when libzip cannot open it.
Archive open_archive(const QString& arhiva, const std::optional<std::vector<char>>& content,
                     std::optional<QString>& failure) {
    if (content && !content->empty()) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(content->data(), content->size(), 0, &error);
        Archive archive(source == nullptr ? nullptr
                                          : zip_open_from_source(source, ZIP_RDONLY, &error));
        if (!archive) {
            if (source != nullptr) zip_source_free(source);
            // The code alone, as zip_open gives it for an archive opened from its file.
            failure = zip_failure(zip_error_code_zip(&error), arhiva);
        }
        zip_error_fini(&error);
        return archive;
    }
    int open_error = 0;
    // libzip takes the path in UTF-8 on Windows and as the system's bytes on POSIX.
    const std::u8string path = to_native(arhiva).u8string();
    Archive archive(zip_open(reinterpret_cast<const char*>(path.c_str()), ZIP_RDONLY, &open_error));
    if (!archive) {
        failure = zip_failure(open_error, arhiva);
    }
    return archive;
}

// Extracts every entry of the archive under `staging` through the batch. Answers the failure
// that ended it, if any.
std::optional<QString> extract_all(const QString& arhiva, const QString& fisier,
                                   const QString& firma, const QString& staging, RunOutput& out,
                                   CopyBatch& batch) {
    platform::FsError fs_error;
    // Read before the archive, which reads from it until it is closed.
    const std::optional<std::vector<char>> content =
        platform::read_small_file(to_native(arhiva), ARCHIVE_READ_WHOLE);
    std::optional<QString> open_failure;
    Archive archive = open_archive(arhiva, content, open_failure);
    if (!archive) {
        return open_failure;
    }
    // The folder the last entry was written to, known to exist: entries come folder by folder.
    QString made_folder = staging;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* stored = zip_get_name(archive.get(), index, ZIP_FL_ENC_STRICT);
        if (stored == nullptr) {
            return zip_failure(zip_get_error(archive.get()), arhiva);
        }
        const QString name = QString::fromUtf8(stored);
        const QStringList safe = nume_sigur(name);
        if (safe.isEmpty()) {
            continue;
        }
        const QString target = join_all(staging, safe, safe.size());
        const bool is_folder = name.endsWith(QLatin1Char('/')) || name.endsWith(SEP);
        // A file whose name is taken meanwhile is left to the publish, which keeps what is
        // there, silently, and never replaces it. A folder entry is tested against the disk,
        // so a file of the archive staged under its name is published first.
        if (is_folder) {
            batch.before_creating(target);
            if (platform::path_exists(to_native(target))) {
                continue;
            }
        }
        const QString entry_folder = join_all(staging, safe, safe.size() - 1);
        if (entry_folder != made_folder) {
            batch.before_creating(entry_folder);
            if (!platform::create_directories(to_native(entry_folder), fs_error)) {
                return describe(fs_error);
            }
            made_folder = entry_folder;
        }
        if (!is_folder) {
            if (std::optional<QString> failure = extract_file(archive.get(), index, arhiva, fisier,
                                                              name, firma, target, out, batch)) {
                // Nothing of the entry got its name: a target there already (an earlier entry
                // of the same name) means the entry was not to be extracted at all.
                batch.before_creating(target);
                if (platform::path_exists(to_native(target))) {
                    continue;
                }
                return failure;
            }
            continue;
        }
        if (!platform::create_directories(to_native(target), fs_error)) {
            return describe(fs_error);
        }
        out.log_counted(copied_entry(firma, fisier, name));
    }
    return std::nullopt;
}

// The archive's entries in the batch, shown together once complete; an archive left before
// complete() is dropped with its staging folder.
class ArchiveInBatch {
public:
    ArchiveInBatch(RunOutput& run_output, CopyBatch& copies, QString staging_folder)
        : out(run_output), batch(copies), staging(std::move(staging_folder)) {
        batch.begin_archive(out, staging);
    }
    ArchiveInBatch(const ArchiveInBatch&) = delete;
    ArchiveInBatch& operator=(const ArchiveInBatch&) = delete;
    ~ArchiveInBatch() {
        if (!completed) batch.abandon_archive(out);
    }
    void complete(const QString& target, const QString& fisier, const QString& firma) {
        completed = true;
        batch.end_archive(out, target, fisier, firma);
    }

private:
    RunOutput& out;
    CopyBatch& batch;
    QString staging;
    bool completed = false;
};

}  // namespace

QString folder_arhiva(const QString& fisier) {
    const qsizetype dot = fisier.lastIndexOf(QLatin1Char('.'));
    for (qsizetype i = 0; i < dot; ++i) {
        if (fisier.at(i) != QLatin1Char('.')) {
            return fisier.left(dot);
        }
    }
    return fisier;
}

QStringList nume_sigur(const QString& nume_intrare) {
    QString name = nume_intrare;
    name.replace(QLatin1Char('/'), SEP);
    QStringList safe;
    for (const QString& part : without_drive(name).split(SEP)) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            continue;
        }
        const QString component = sanitized_component(part);
        if (!component.isEmpty()) {
            safe.append(component);
        }
    }
    return safe;
}

ZipOutcome aplica_regula_zip(RunOutput& out, const QString& arhiva, const QString& fisier,
                             const QString& dest_folder, const PresenceSet& fisiere_dest,
                             const QString& firma) {
    const QString target_folder = path_join(dest_folder, folder_arhiva(fisier));
    BatchInUse use(out);
    CopyBatch& batch = use.batch();
    platform::FsError fs_error;
    // The target folder is made first and stays empty until the archive is complete: the
    // entries are written under a staging folder beside it, which takes the target's place
    // only then, so a crash or a failure part-way never leaves an archive half unpacked.
    // Where the destination listing did not name it, it is most likely missing: made at once,
    // it was not there and so holds nothing, without looking into it first.
    bool made = false;
    if (!out.dry_run() && !fisiere_dest.contains(folder_arhiva(fisier))) {
        batch.before_creating(target_folder);
        platform::create_directories(to_native(target_folder), fs_error, &made);
    }
    if (!made) {
        batch.before_listing(target_folder);
        if (holds_anything(out, batch, target_folder)) {
            return {};
        }
        if (out.dry_run()) {
            if (out.first_plan_for(target_folder)) {
                out.plan(QStringLiteral("unpack ") + arhiva + QStringLiteral(" -> ") +
                         target_folder);
            }
            return {};
        }
        batch.before_creating(target_folder);
        if (!platform::create_directories(to_native(target_folder), fs_error)) {
            return {.deferred = false, .failure = describe(fs_error)};
        }
    }
    const QString staging = path_join(
        dest_folder, from_native(platform::temporary_folder_for(to_native(folder_arhiva(fisier)))));
    // A staging folder that was there (left by a crash) is replaced by an empty one, by a run
    // that may remove leftovers.
    bool staging_made = false;
    if (!platform::create_directories(to_native(staging), fs_error, &staging_made) ||
        !staging_made) {
        if (!out.may_remove_leftovers() && platform::path_exists(to_native(staging))) {
            return {
                .deferred = false,
                .failure = QStringLiteral("a staging folder of the archive is there already: '%1'")
                               .arg(target_folder)};
        }
        platform::remove_tree(to_native(staging));
        if (!platform::create_directories(to_native(staging), fs_error)) {
            fs_error.path = to_native(target_folder);
            return {.deferred = false, .failure = describe(fs_error)};
        }
    }
    ArchiveInBatch unpacking(out, batch, staging);

    // Held while it is read, so that an archive being written is never shown part old, part
    // new; one that cannot be opened so is left to the reader, which describes why.
    platform::HeldSource held;
    platform::FsError held_error;
    const bool watched = held.open(to_native(arhiva), out.context().began, held_error);
    if (!watched && platform::source_in_flux(held_error)) {
        return {.deferred = true, .failure = std::nullopt};
    }
    if (std::optional<QString> failure = extract_all(arhiva, fisier, firma, staging, out, batch)) {
        // The user knows the target folder, not the staging one.
        failure->replace(staging, target_folder);
        return {.deferred = false, .failure = failure};
    }
    if (watched && !held.unchanged_at_path(held_error)) {
        return {.deferred = true, .failure = std::nullopt};
    }
    unpacking.complete(target_folder, fisier, firma);
    return {};
}

}  // namespace arvesto
