#include "sync/roots.h"

#include "platform/file_ops.h"
#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "sync/month_walk.h"
#include "sync/months.h"
#include "sync/run_entries.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace arvesto {

namespace {

// Whether a file or a folder is at the path, links followed: a link that leads nowhere is
// no source.
bool source_exists(const QString& folder_src) {
    std::error_code ignored;
    return std::filesystem::exists(to_native(folder_src), ignored);
}

}  // namespace

RootsOutcome list_roots(RunOutput& out, const QString& folder_src, const QString& folder_dest,
                        Roots& roots, Failure& failure) {
    if (folder_src.isEmpty() || !source_exists(folder_src)) {
        out.log(QStringLiteral("❌ Folder sursă nu există: ") + folder_src);
        out.report(ModuleState::Error, NO_SOURCE_MESSAGE.toString());
        return RootsOutcome::run_ended;
    }

    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    if (!platform::list_directory(to_native(folder_src), entries, error)) {
        failure = file_system_failure(error);
        return RootsOutcome::failed;
    }
    for (const platform::DirEntry& entry : entries) {
        const QString name = from_native(entry.name);
        if (is_folder_entry(entry) && este_folder_firma(name)) {
            roots.firme.append(name);
        }
    }
    out.log(QStringLiteral("   Firme în sursă: ") + QString::number(roots.firme.size()));

    entries.clear();
    if (folder_dest.isEmpty()) {
        // An empty root would name the working folder; it is no destination.
        error = {ENOENT, std::generic_category().message(ENOENT), {}};
    }
    if (folder_dest.isEmpty() ||
        !platform::list_directory(to_native(folder_dest), entries, error)) {
        out.log(QStringLiteral("❌ Nu pot accesa destinația: ") + describe(error));
        out.report(ModuleState::Error, NO_DEST_MESSAGE.toString());
        return RootsOutcome::run_ended;
    }
    for (const platform::DirEntry& entry : entries) {
        const QString name = from_native(entry.name);
        if (is_lock_file_name(name)) continue;
        roots.destinatii_z.append(name);
    }
    out.log(QStringLiteral("   Foldere în destinație: ") +
            QString::number(roots.destinatii_z.size()));
    out.log(HYPHEN_LINE);
    return RootsOutcome::listed;
}

}  // namespace arvesto
