// Copies a folder tree through the staged copy of the platform layer, the way a first cycle
// copies an archive: every folder created, every file written under a temporary name, flushed,
// given its times and renamed into place. By default each file is flushed on its own; with
// --grouped the files of each top-level folder (a company) are flushed together through
// StagedGroup, published whenever the group is full and at the folder's end; with
// --sync-folders each file is flushed on its own and its folder after the
// rename as well, to measure what that would cost.
//
//     staged_copy [--grouped | --sync-folders] SOURCE DEST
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

enum class Mode { single, grouped, sync_folders };

struct Counts {
    long copied = 0;
    long failed = 0;
};

void publish(StagedGroup& group, Counts& counts) {
    for (const GroupPublish& outcome : group.publish()) {
        ++(outcome.outcome == Publish::done ? counts.copied : counts.failed);
    }
}

void stage(const NativePath& source, const NativePath& target, StagedGroup& group, Counts& counts) {
    FsError error;
    StagedFile staged;
    if (!stage_copy(source, target, staged, error) || !group.add(std::move(staged), error)) {
        ++counts.failed;
    } else if (group.full()) {
        publish(group, counts);
    }
}

void sync_folder(const NativePath& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// `group` is the top-level folder's group in the grouped mode, null otherwise.
void copy_tree(const NativePath& source, const NativePath& dest, Mode mode, StagedGroup* group,
               Counts& counts) {
    FsError error;
    std::vector<DirEntry> entries;
    if (!create_directories(dest, error) || !list_directory(source, entries, error)) {
        ++counts.failed;
        return;
    }
    for (const DirEntry& entry : entries) {
        if (entry.type != EntryType::file) {
            continue;
        }
        if (group != nullptr) {
            stage(source / entry.name, dest / entry.name, *group, counts);
        } else if (copy_file_staged(source / entry.name, dest / entry.name, error) ==
                   Publish::done) {
            ++counts.copied;
            if (mode == Mode::sync_folders) {
                sync_folder(dest);
            }
        } else {
            ++counts.failed;
        }
    }
    for (const DirEntry& entry : entries) {
        if (entry.type == EntryType::directory) {
            copy_tree(source / entry.name, dest / entry.name, mode, group, counts);
        }
    }
}

// Each top-level folder a group of its own (a company's copies; a run's batch may hold more).
void copy_top(const NativePath& source, const NativePath& dest, Counts& counts) {
    FsError error;
    std::vector<DirEntry> entries;
    if (!create_directories(dest, error) || !list_directory(source, entries, error)) {
        ++counts.failed;
        return;
    }
    StagedGroup group;
    for (const DirEntry& entry : entries) {
        if (entry.type == EntryType::file) {
            stage(source / entry.name, dest / entry.name, group, counts);
        }
    }
    publish(group, counts);
    for (const DirEntry& entry : entries) {
        if (entry.type == EntryType::directory) {
            copy_tree(source / entry.name, dest / entry.name, Mode::grouped, &group, counts);
            publish(group, counts);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Mode mode = Mode::single;
    if (argc == 4 && std::strcmp(argv[1], "--grouped") == 0) {
        mode = Mode::grouped;
    } else if (argc == 4 && std::strcmp(argv[1], "--sync-folders") == 0) {
        mode = Mode::sync_folders;
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: staged_copy [--grouped | --sync-folders] SOURCE DEST\n");
        return 2;
    }
    Counts counts;
    if (mode == Mode::grouped) {
        copy_top(argv[argc - 2], argv[argc - 1], counts);
    } else {
        copy_tree(argv[argc - 2], argv[argc - 1], mode, nullptr, counts);
    }
    std::printf("copied %ld, failed %ld\n", counts.copied, counts.failed);
    return counts.failed == 0 ? 0 : 1;
}
