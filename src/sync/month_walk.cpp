#include "sync/month_walk.h"

#include "platform/native_path.h"
#include "platform/path_join.h"

#include <vector>

namespace arvesto {

namespace {

QStringList document_files(const std::vector<platform::DirEntry>& entries) {
    QStringList files;
    for (const platform::DirEntry& entry : entries) {
        // Every name of a source folder is a document, one that begins like a temporary too.
        if (entry.type == platform::EntryType::file) {
            files.append(from_native(entry.name));
        }
    }
    return files;
}

}  // namespace

bool is_folder_entry(const platform::DirEntry& entry) {
    return entry.type == platform::EntryType::directory ||
           entry.type == platform::EntryType::symlink_to_directory;
}

bool has_extension(const QString& name, const QString& suffix) {
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

void walk_month(const QString& month_folder, const WalkVisit& visit) {
    // Folders still to visit, the next one last; an explicit stack keeps deep trees off the
    // thread's own stack.
    struct Pending {
        QString folder;
        QString relative;
    };
    std::vector<Pending> pending{{month_folder, QString()}};
    while (!pending.empty()) {
        const Pending current = std::move(pending.back());
        pending.pop_back();
        std::vector<platform::DirEntry> entries;
        platform::FsError error;
        if (!platform::list_directory(to_native(current.folder), entries, error)) {
            continue;
        }
        visit(current.folder, current.relative, document_files(entries));
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->type == platform::EntryType::directory) {
                const QString name = from_native(entry->name);
                pending.push_back(
                    {path_join(current.folder, name),
                     current.relative.isEmpty() ? name : path_join(current.relative, name)});
            }
        }
    }
}

}  // namespace arvesto
