// Copies a folder tree through the staged copy of the platform layer, the way a first cycle
// copies an archive: every folder created, every file written under a temporary name, flushed,
// given its times and renamed into place. With --sync-folders it also flushes each file's
// folder after the rename, to measure what that would cost.
//
//     staged_copy [--sync-folders] SOURCE DEST
//
// Compare with `cp -r --preserve=timestamps SOURCE/. DEST/` in the same run (see
// bench/staged_copy.sh).

#include "platform/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace arvesto::platform;

namespace {

struct Counts {
    long copied = 0;
    long failed = 0;
};

void sync_folder(const NativePath& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void copy_tree(const NativePath& source, const NativePath& dest, bool sync_folders, Counts& counts) {
    FsError error;
    std::vector<DirEntry> entries;
    if (!create_directories(dest, error) || !list_directory(source, entries, error)) {
        ++counts.failed;
        return;
    }
    for (const DirEntry& entry : entries) {
        if (entry.type == EntryType::file) {
            if (copy_file_staged(source / entry.name, dest / entry.name, error) == Publish::done) {
                ++counts.copied;
                if (sync_folders) {
                    sync_folder(dest);
                }
            } else {
                ++counts.failed;
            }
        }
    }
    for (const DirEntry& entry : entries) {
        if (entry.type == EntryType::directory) {
            copy_tree(source / entry.name, dest / entry.name, sync_folders, counts);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool sync_folders = argc == 4 && std::strcmp(argv[1], "--sync-folders") == 0;
    if (argc != (sync_folders ? 4 : 3)) {
        std::fprintf(stderr, "usage: staged_copy [--sync-folders] SOURCE DEST\n");
        return 2;
    }
    Counts counts;
    copy_tree(argv[argc - 2], argv[argc - 1], sync_folders, counts);
    std::printf("copied %ld, failed %ld\n", counts.copied, counts.failed);
    return counts.failed == 0 ? 0 : 1;
}
