#include "sync/destination_folder.h"

#include "platform/file_ops.h"
#include "platform/fs_error_text.h"
#include "platform/native_path.h"

#include <vector>

namespace arvesto {

std::optional<DestFolder> open_destination(RunOutput& out, const QString& client,
                                           const QString& folder, bool parent_made,
                                           QString& error) {
    DestFolder dest;
    const platform::NativePath native = to_native(folder);
    const platform::NativePath native_client = to_native(client);
    platform::FsError fs_error;
    if (parent_made && !out.dry_run()) {
        if (out.copies() != nullptr) {
            out.copies()->before_creating(folder);
        }
        if (platform::create_directories(native, fs_error, &dest.made, &native_client) &&
            dest.made) {
            return dest;
        }
    }
    if (out.copies() != nullptr) {
        out.copies()->before_listing(folder);
    }
    // Listed first: a folder that is there (every folder of a later cycle) needs nothing
    // else, and one that is not is made and known to be empty, without listing it.
    std::vector<platform::DirEntry> entries;
    if (platform::list_directory(native, entries, fs_error)) {
        if (out.may_remove_leftovers()) {
            platform::remove_stale_temporaries(native, entries);
        }
        for (const platform::DirEntry& entry : entries) {
            if (!platform::is_stale_temporary(entry)) {
                dest.present.insert(from_native(entry.name));
            }
        }
        return dest;
    }
    if (out.dry_run()) {
        return dest;
    }
    if (out.copies() != nullptr) {
        out.copies()->before_creating(folder);
    }
    // A folder that was there but could not be listed counts as empty, as one just made.
    if (!platform::create_directories(native, fs_error, &dest.made, &native_client)) {
        error = describe(fs_error);
        return std::nullopt;
    }
    return dest;
}

}  // namespace arvesto
