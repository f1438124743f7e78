#include "platform/file_ops.h"

#include "platform/group_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

namespace arvesto::platform {

namespace {

constexpr std::size_t copy_buffer_size = 256 * 1024;
constexpr std::size_t copy_range_chunk = 1 << 30;
// As much as glibc's readdir reads at a time: a folder of a thousand entries in two calls.
constexpr std::size_t listing_buffer_size = 32 * 1024;

FsError error_for(int code, const NativePath& path) {
    return FsError{code, std::generic_category().message(code), path};
}

EntryType type_of_target(int folder_fd, const char* name) {
    struct stat target {};
    if (fstatat(folder_fd, name, &target, 0) != 0) {
        return EntryType::other;
    }
    if (S_ISDIR(target.st_mode)) {
        return EntryType::symlink_to_directory;
    }
    return S_ISREG(target.st_mode) ? EntryType::file : EntryType::other;
}

EntryType type_by_lstat(int folder_fd, const char* name) {
    struct stat entry {};
    if (fstatat(folder_fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryType::other;
    }
    if (S_ISDIR(entry.st_mode)) {
        return EntryType::directory;
    }
    if (S_ISREG(entry.st_mode)) {
        return EntryType::file;
    }
    return S_ISLNK(entry.st_mode) ? type_of_target(folder_fd, name) : EntryType::other;
}

EntryType type_of(int folder_fd, unsigned char d_type, const char* name) {
    switch (d_type) {
        case DT_REG:
            return EntryType::file;
        case DT_DIR:
            return EntryType::directory;
        case DT_LNK:
            return type_of_target(folder_fd, name);
        case DT_UNKNOWN:
            return type_by_lstat(folder_fd, name);
        default:
            return EntryType::other;
    }
}

struct timespec timespec_of(std::int64_t nanoseconds) {
    struct timespec time {};
    constexpr std::int64_t per_second = 1'000'000'000;
    std::int64_t seconds = nanoseconds / per_second;
    std::int64_t rest = nanoseconds % per_second;
    if (rest < 0) {  // before 1970: the seconds round down, the nanoseconds stay positive
        --seconds;
        rest += per_second;
    }
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_nsec = static_cast<long>(rest);
    return time;
}

// What statx asks for an identity, with the size a group counts.
constexpr unsigned IDENTITY_MASK = STATX_INO | STATX_SIZE | STATX_BTIME;

dev_t device_of(const struct statx& info) {
    return makedev(info.stx_dev_major, info.stx_dev_minor);
}

FileIdentity identity_of(const struct statx& info) {
    const std::int64_t born = (info.stx_mask & STATX_BTIME) != 0
                                  ? std::int64_t{info.stx_btime.tv_sec} * 1'000'000'000 +
                                        std::int64_t{info.stx_btime.tv_nsec}
                                  : 0;
    return {static_cast<std::uint64_t>(device_of(info)), info.stx_ino, born};
}

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether the temporary path still leads to the file open as `fd`. Another process that took
// the same temporary name for a stale one may have removed ours and created its own there.
bool path_is_open_file(int fd, const NativePath& path) {
    struct stat open_file {};
    struct stat at_path {};
    return fstat(fd, &open_file) == 0 && lstat(path.c_str(), &at_path) == 0 &&
           open_file.st_dev == at_path.st_dev && open_file.st_ino == at_path.st_ino;
}

// Gives `temp` the name `final_path` unless something already has it.
Publish rename_without_replacing(const NativePath& temp, const NativePath& final_path,
                                 FsError& error) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0) {
        return Publish::done;
    }
    int code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // The file system has no replace-free rename: a hard link never replaces either.
        if (link(temp.c_str(), final_path.c_str()) == 0) {
            unlink(temp.c_str());
            return Publish::done;
        }
        code = errno;
    }
    unlink(temp.c_str());
    if (code == EEXIST) {
        return Publish::name_taken;
    }
    error = error_for(code, final_path);
    return Publish::failed;
}

bool write_all(int fd, const char* data, std::size_t size, int& code) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            code = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies in the kernel while it can; the caller copies the rest by reading and writing,
// from the offsets this left behind. Answers whether the source was copied to its end: once
// `size` bytes (the size the source had when opened) are copied, without asking for more,
// since that answer would be one more round trip on a share for every file. A file system
// that answers "end of file" at once is not trusted: an empty source costs one read more.
bool copy_in_kernel(int source_fd, int target_fd, off_t size) {
    bool copied_any = false;
    off_t copied_total = 0;
    for (;;) {
        const ssize_t copied =
            copy_file_range(source_fd, nullptr, target_fd, nullptr, copy_range_chunk, 0);
        if (copied == 0) {
            return copied_any;
        }
        if (copied > 0) {
            copied_any = true;
            copied_total += copied;
            if (size > 0 && copied_total >= size) {
                return true;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
}

bool copy_by_reading(int source_fd, const NativePath& source, StagedFile& target, FsError& error) {
    std::vector<char> buffer(copy_buffer_size);
    for (;;) {
        const ssize_t got = read(source_fd, buffer.data(), buffer.size());
        if (got == 0) {
            return true;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = error_for(errno, source);
            return false;
        }
        if (!target.write(buffer.data(), static_cast<std::size_t>(got), error)) {
            return false;
        }
    }
}

class SourceFile {
public:
    explicit SourceFile(const NativePath& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool list_directory(const NativePath& folder, std::vector<DirEntry>& entries, FsError& error) {
    entries.clear();
    // The folder opened and read directly: opendir would ask for the folder's attributes
    // first, one more round trip on a share for what the open already proves.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) {
        error = error_for(errno, folder);
        return false;
    }
    alignas(struct dirent64) std::array<char, listing_buffer_size> buffer;
    int code = 0;
    for (;;) {
        const ssize_t got = getdents64(folder_fd, buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            code = errno;
            break;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            if (!is_dot_or_dot_dot(entry->d_name)) {
                entries.push_back(DirEntry{NativePath(entry->d_name),
                                           type_of(folder_fd, entry->d_type, entry->d_name)});
            }
        }
    }
    close(folder_fd);
    if (code != 0) {
        entries.clear();
        error = error_for(code, folder);
        return false;
    }
    return true;
}

bool no_folder_there(const FsError& error) {
    return error.code == ENOENT || error.code == ENOTDIR;
}

bool path_exists(const NativePath& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::optional<FileIdentity> identity_at(const NativePath& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, IDENTITY_MASK, &info) != 0) {
        return std::nullopt;
    }
    return identity_of(info);
}

bool is_directory(const NativePath& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool create_directories(const NativePath& folder, FsError& error, bool* made,
                        const NativePath* within) {
    if (made != nullptr) {
        *made = false;
    }
    // Made first and looked at only when that fails: a folder that is missing (as where a run
    // creates one) costs one call, and an existing one answers EEXIST. Parents are looked at
    // only when the folder's own mkdir finds one missing.
    if (mkdir(folder.c_str(), 0777) == 0) {
        if (made != nullptr) {
            *made = true;
        }
        return true;
    }
    int code = errno;
    if (code == ENOENT || code == ENOTDIR) {
        // ENOTDIR: a file further up, which the parent's turn names.
        const NativePath parent = folder.parent_path();
        if (within != nullptr && parent == *within) {
            error = error_for(code, parent);
            return false;
        }
        if (!parent.empty() && parent != folder &&
            !create_directories(parent, error, nullptr, within)) {
            return false;
        }
        if (mkdir(folder.c_str(), 0777) == 0) {
            if (made != nullptr) {
                *made = true;
            }
            return true;
        }
        code = errno;
    }
    // Whatever mkdir said (EEXIST, or EACCES or EROFS where some systems say so before they
    // look), a folder there is fine: one made meanwhile by someone else too.
    if (code != ENOENT && code != ENOTDIR && platform::is_directory(folder)) {
        return true;
    }
    error = error_for(code == EEXIST ? ENOTDIR : code, folder);
    return false;
}

std::optional<std::vector<char>> read_small_file(const NativePath& path, std::size_t limit) {
    const SourceFile input(path);
    struct stat info {};
    if (input.fd() < 0 || fstat(input.fd(), &info) != 0 || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > limit) {
        return std::nullopt;
    }
    std::vector<char> content(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < content.size()) {
        const ssize_t read_now = read(input.fd(), content.data() + got, content.size() - got);
        if (read_now < 0 && errno == EINTR) {
            continue;
        }
        if (read_now <= 0) {
            return std::nullopt;  // a failure, or the file became shorter meanwhile
        }
        got += static_cast<std::size_t>(read_now);
    }
    return content;
}

bool append_whole(const NativePath& path, const char* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    int code = 0;
    while (written < size) {
        const ssize_t got = ::write(fd, data + written, size - written);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            code = errno;
            break;
        }
        written += static_cast<std::size_t>(got);
    }
    // The file's end is asked for only when a part was written: O_APPEND puts every write at
    // the end, and this process is the file's one writer.
    struct stat info {};
    if (code != 0 && written > 0 && fstat(fd, &info) == 0 &&
        ftruncate(fd, info.st_size - static_cast<off_t>(written)) != 0) {
        code = errno;
    }
    close(fd);
    return code == 0;
}

bool flush_file(const NativePath& path, FsError& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = error_for(errno, path);
        return false;
    }
    int code = fdatasync(fd) != 0 ? errno : 0;
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (code != 0) {
        error = error_for(code, path);
        return false;
    }
    return true;
}

Rotation rotate_file(const NativePath& path, std::uint64_t limit, const NativePath& rotated) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? Rotation::not_due : Rotation::failed;
    }
    Rotation result = Rotation::failed;
    struct stat held {};
    // A rotation that ran while this one waited for the lock has put a new file at the path.
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0) {
        if (static_cast<std::uint64_t>(held.st_size) < limit || !path_is_open_file(fd, path)) {
            result = Rotation::not_due;
        } else if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, rotated.c_str(), RENAME_NOREPLACE) ==
                   0) {
            result = Rotation::done;
        } else if (errno == EEXIST) {
            result = Rotation::name_taken;
        } else if ((errno == EINVAL || errno == ENOSYS) &&
                   link(path.c_str(), rotated.c_str()) == 0) {
            // No replace-free rename on this file system: a hard link never replaces either.
            if (unlink(path.c_str()) == 0) {
                result = Rotation::done;
            } else {
                unlink(rotated.c_str());
            }
        } else {
            result = errno == EEXIST ? Rotation::name_taken : Rotation::failed;
        }
    }
    close(fd);
    return result;
}

bool StagedFile::open(const NativePath& final_path, FsError& error) {
    discard();
    // A temporary name as final name would be its own temporary.
    if (!final_path.has_filename() || is_temporary_name(final_path.filename())) {
        error = error_for(EINVAL, final_path);
        return false;
    }
    const NativePath temp = final_path.parent_path() / temporary_name_for(final_path.filename());
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = ::open(temp.c_str(), flags, 0644);
    if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0) {
        fd = ::open(temp.c_str(), flags, 0644);
    }
    if (fd < 0) {
        error = error_for(errno, final_path);
        return false;
    }
    // Before anything is written: a flush given this descriptor reports any write error since.
    opened_ = next_opening();
    final_path_ = final_path;
    temp_path_ = temp;
    handle_ = fd;
    return true;
}

bool StagedFile::write(const void* data, std::size_t size, FsError& error) {
    if (handle_ < 0) {
        error = error_for(EBADF, final_path_);
        return false;
    }
    int code = 0;
    if (!write_all(static_cast<int>(handle_), static_cast<const char*>(data), size, code)) {
        error = error_for(code, final_path_);
        return false;
    }
    return true;
}

Publish StagedFile::publish(const NativePath* times_from, FsError& error) {
    if (handle_ < 0) {
        error = error_for(EBADF, final_path_);
        return Publish::failed;
    }
    const int fd = static_cast<int>(std::exchange(handle_, -1));
    const NativePath temp = std::move(temp_path_);
    const NativePath final_path = std::move(final_path_);
    temp_path_.clear();
    final_path_.clear();

    // Times before the flush, so that one fsync makes both data and times durable.
    int code = 0;
    NativePath failed_path = final_path;
    struct stat source {};
    if (times_from != nullptr) {
        if (stat(times_from->c_str(), &source) != 0) {
            code = errno;
            failed_path = *times_from;
        } else {
            const struct timespec times[2] = {source.st_atim, source.st_mtim};
            if (futimens(fd, times) != 0) {
                code = errno;
            }
        }
    }
    if (code == 0 && fsync(fd) != 0) {
        code = errno;
    }
    const bool still_ours = path_is_open_file(fd, temp);
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (!still_ours) {
        // Someone else now has a file under the temporary name: leave it to its owner.
        error = error_for(code != 0 ? code : EBUSY, failed_path);
        return Publish::failed;
    }
    if (code != 0) {
        unlink(temp.c_str());
        error = error_for(code, failed_path);
        return Publish::failed;
    }
    return rename_without_replacing(temp, final_path, error);
}

bool StagedFile::publish_replacing(FsError& error) {
    if (handle_ < 0) {
        error = error_for(EBADF, final_path_);
        return false;
    }
    const int fd = static_cast<int>(std::exchange(handle_, -1));
    const NativePath temp = std::move(temp_path_);
    const NativePath final_path = std::move(final_path_);
    temp_path_.clear();
    final_path_.clear();

    // A full disk may show only here, at the flush or the close: the old file stays then.
    int code = fsync(fd) != 0 ? errno : 0;
    const bool still_ours = path_is_open_file(fd, temp);
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (!still_ours) {
        error = error_for(code != 0 ? code : EBUSY, final_path);
        return false;
    }
    if (code == 0 && rename(temp.c_str(), final_path.c_str()) != 0) {
        code = errno;
    }
    if (code != 0) {
        unlink(temp.c_str());
        error = error_for(code, final_path);
        return false;
    }
    return true;
}

bool flush_renames(const NativePath& folder, FsError& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = error_for(errno, folder);
        return false;
    }
    GroupCommit::Writer writer;
    writer.descriptor = fd;
    writer.opened = next_opening();
    struct stat info {};
    int code = fstat(fd, &info) != 0 ? errno : 0;
    if (code == 0) {
        GroupCommit& commit = file_system_commit(info.st_dev);
        commit.arrive(writer);
        code = commit.wait(writer);
    }
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (code != 0) {
        error = error_for(code, folder);
        return false;
    }
    return true;
}

Publish publish_folder(const NativePath& staging, const NativePath& final_path, FsError& error) {
    // A plain rename replaces nothing but an empty folder (the one made to mark the archive as
    // begun), in one call; a folder that holds anything, or a file, keeps the name.
    int code = 0;
    for (int attempt = 0;; ++attempt) {
        if (rename(staging.c_str(), final_path.c_str()) == 0) {
            return Publish::done;
        }
        code = errno;
        if ((code != EEXIST && code != ENOTEMPTY) || attempt > 0) {
            break;
        }
        // A file system that does not let even an empty folder be replaced: that one goes
        // first, and a folder that holds anything stays.
        if (rmdir(final_path.c_str()) != 0) {
            code = errno;
            break;
        }
    }
    if (code == EEXIST || code == ENOTEMPTY) {
        return Publish::name_taken;
    }
    error = error_for(code, final_path);
    return Publish::failed;
}

void StagedFile::discard() {
    if (handle_ >= 0) {
        const int fd = static_cast<int>(std::exchange(handle_, -1));
        if (path_is_open_file(fd, temp_path_)) {
            unlink(temp_path_.c_str());
        }
        close(fd);
    }
    temp_path_.clear();
    final_path_.clear();
}

bool stage_copy(const NativePath& source, const NativePath& final_path, StagedFile& target,
                FsError& error, Clock::time_point settled_before) {
    target.discard();
    HeldSource input;
    if (!input.open(source, settled_before, error) || !target.open(final_path, error)) {
        return false;
    }
    const int source_fd = static_cast<int>(input.handle());
    const int target_fd = static_cast<int>(target.handle_);
    const HeldSource::Stamp& noted = input.noted();
    // The kernel copy cannot tell read from write failures; whatever it leaves is copied by
    // reading and writing, which names the side that failed.
    if (!copy_in_kernel(source_fd, target_fd, static_cast<off_t>(noted.size)) &&
        !copy_by_reading(source_fd, source, target, error)) {
        target.discard();
        return false;
    }
    if (!input.unchanged(error)) {
        target.discard();
        return false;
    }
    // The times as they were before the copy read the source and moved its access time.
    const struct timespec times[2] = {timespec_of(noted.accessed), timespec_of(noted.modified)};
    if (futimens(target_fd, times) != 0) {
        error = error_for(errno, final_path);
        target.discard();
        return false;
    }
    return true;
}

Publish copy_file_staged(const NativePath& source, const NativePath& final_path, FsError& error) {
    StagedFile target;
    if (!stage_copy(source, final_path, target, error)) {
        return Publish::failed;
    }
    return target.publish(nullptr, error);
}

// A group's files are closed once written and known by the device and inode of their
// temporary, so that a temporary another writer put in their place is left alone. One file
// of each file system stays open: its descriptor, opened before the group's data was
// written, lets the shared flush of that file system report any write error since.
struct StagedGroup::State {
    struct Member {
        NativePath final_path;
        NativePath temp_path;
        dev_t device = 0;
        ino_t inode = 0;
    };
    struct FileSystem {
        dev_t device = 0;
        GroupCommit::Writer writer;  // the descriptor kept open and when it was opened
    };
    std::vector<Member> members;
    std::vector<FileSystem> file_systems;  // not added to once the group's writes are done
    std::uint64_t bytes = 0;
    bool writes_done = false;  // the shared flushes know of the group
    std::thread flusher;       // the wait for the flushes, begun in the background
    int flush_code = 0;        // what they reported: 0 or the first errno

    // Keeps `fd` (opened as `opened`) for the flush of its file system when it is the first
    // of the group there or opened before the one kept; answers the descriptor left to close.
    int keep_for_flush(dev_t device, int fd, std::uint64_t opened) {
        for (FileSystem& file_system : file_systems) {
            if (file_system.device == device) {
                if (opened < file_system.writer.opened) {
                    std::swap(fd, file_system.writer.descriptor);
                    file_system.writer.opened = opened;
                }
                return fd;
            }
        }
        FileSystem added;
        added.device = device;
        added.writer.descriptor = fd;
        added.writer.opened = opened;
        file_systems.push_back(added);
        return -1;
    }

    // Everything of the group is written: the next flush of each file system serves it.
    void done_writing() {
        if (std::exchange(writes_done, true)) {
            return;
        }
        for (FileSystem& file_system : file_systems) {
            file_system_commit(file_system.device).arrive(file_system.writer);
        }
    }

    // Waits for the flush of every file system of the group and closes their descriptors.
    void flush_file_systems() {
        done_writing();
        int code = 0;
        for (FileSystem& file_system : file_systems) {
            const int flushed = file_system_commit(file_system.device).wait(file_system.writer);
            if (flushed != 0 && code == 0) {
                code = flushed;
            }
        }
        for (const FileSystem& file_system : file_systems) {
            if (close(file_system.writer.descriptor) != 0 && code == 0) {
                code = errno;
            }
        }
        file_systems.clear();
        flush_code = code;
    }

    void wait_for_flush() {
        if (flusher.joinable()) {
            flusher.join();
        }
    }

    static bool still_ours(const Member& member) {
        struct stat at_path {};
        return lstat(member.temp_path.c_str(), &at_path) == 0 && at_path.st_dev == member.device &&
               at_path.st_ino == member.inode;
    }

    ~State() {
        wait_for_flush();
        for (const Member& member : members) {
            if (still_ours(member)) {
                unlink(member.temp_path.c_str());
            }
        }
        if (writes_done) {
            // The shared flushes hold the descriptors until they have served the group.
            flush_file_systems();
        }
        for (const FileSystem& file_system : file_systems) {
            close(file_system.writer.descriptor);
        }
    }
};

namespace {

// Files per group before it is published: the files are closed, so this bounds only the
// bookkeeping and how long their log entries wait.
constexpr std::size_t group_files = 1024;
constexpr std::uint64_t group_bytes = 64ULL * 1024 * 1024;

}  // namespace

StagedGroup::StagedGroup() = default;
StagedGroup::StagedGroup(StagedGroup&& other) noexcept = default;
StagedGroup& StagedGroup::operator=(StagedGroup&& other) noexcept = default;
StagedGroup::~StagedGroup() = default;

bool StagedGroup::add(StagedFile&& file, FsError& error, std::optional<FileIdentity>* identity) {
    if (file.handle_ < 0) {
        error = error_for(EBADF, file.final_path_);
        return false;
    }
    const int fd = static_cast<int>(std::exchange(file.handle_, -1));
    State::Member member{std::move(file.final_path_), std::move(file.temp_path_), 0, 0};
    file.final_path_.clear();
    file.temp_path_.clear();

    // The path is not looked at here: the file was created under it exclusively, and whether
    // it still leads there is asked where it matters, before the rename (still_ours).
    struct statx info {};
    if (statx(fd, "", AT_EMPTY_PATH, IDENTITY_MASK, &info) != 0) {
        const int code = errno;
        close(fd);
        error = error_for(code, member.final_path);
        return false;
    }
    member.device = device_of(info);
    member.inode = info.stx_ino;
    if (identity != nullptr) {
        *identity = identity_of(info);
    }
    if (!state_) {
        state_ = std::make_unique<State>();
    }
    const int to_close = state_->keep_for_flush(member.device, fd, file.opened_);
    if (to_close >= 0 && close(to_close) != 0) {
        error = error_for(errno, member.final_path);
        unlink(member.temp_path.c_str());
        return false;
    }
    state_->bytes += info.stx_size;
    state_->members.push_back(std::move(member));
    return true;
}

std::size_t StagedGroup::size() const {
    return state_ ? state_->members.size() : 0;
}

bool StagedGroup::full() const {
    return state_ && (state_->members.size() >= group_files || state_->bytes >= group_bytes);
}

bool StagedGroup::flush_also(const NativePath& path, FsError& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = error_for(errno, path);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = error_for(errno, path);
        close(fd);
        return false;
    }
    if (!state_) {
        state_ = std::make_unique<State>();
    }
    const int to_close = state_->keep_for_flush(info.st_dev, fd, next_opening());
    if (to_close >= 0) {
        close(to_close);
    }
    return true;
}

void StagedGroup::begin_publish() {
    if (!state_ || state_->flusher.joinable()) {
        return;
    }
    State* state = state_.get();
    state->done_writing();
    try {
        state->flusher = std::thread([state] { state->flush_file_systems(); });
    } catch (const std::system_error&) {
        // No thread to be had: publish waits for the flushes by itself.
    }
}

std::vector<GroupPublish> StagedGroup::publish() {
    std::vector<GroupPublish> outcomes;
    if (!state_) {
        return outcomes;
    }
    const std::unique_ptr<State> state = std::move(state_);
    if (state->flusher.joinable()) {
        state->wait_for_flush();
    } else {
        state->flush_file_systems();
    }
    const int code = state->flush_code;

    outcomes.resize(state->members.size());
    for (std::size_t i = 0; i < state->members.size(); ++i) {
        const State::Member& member = state->members[i];
        GroupPublish& outcome = outcomes[i];
        if (!State::still_ours(member)) {
            // Someone else now has a file under the temporary name: leave it to its owner.
            outcome.error = error_for(code != 0 ? code : EBUSY, member.final_path);
        } else if (code != 0) {
            unlink(member.temp_path.c_str());
            outcome.error = error_for(code, member.final_path);
        } else {
            outcome.outcome =
                rename_without_replacing(member.temp_path, member.final_path, outcome.error);
        }
    }
    // Every member has its outcome; nothing is left for the destructor to remove.
    state->members.clear();
    return outcomes;
}

namespace {

std::int64_t nanoseconds_of(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

Clock::time_point time_point_of(const struct timespec& time) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

HeldSource::Stamp stamp_of(const struct stat& info) {
    HeldSource::Stamp stamp;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.accessed = nanoseconds_of(info.st_atim);
    stamp.modified = nanoseconds_of(info.st_mtim);
    stamp.changed = nanoseconds_of(info.st_ctim);
    stamp.volume = static_cast<std::uint64_t>(info.st_dev);
    stamp.file = static_cast<std::uint64_t>(info.st_ino);
    return stamp;
}

FsError in_flux(const NativePath& path) {
    return FsError{EAGAIN, std::generic_category().message(EAGAIN), path};
}

}  // namespace

HeldSource::~HeldSource() {
    close();
}

void HeldSource::close() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

bool HeldSource::open(const NativePath& source, Clock::time_point settled_before, FsError& error) {
    close();
    path = source;
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        error = FsError{errno, std::generic_category().message(errno), source};
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    handle_ = fd;
    stamp = stamp_of(info);
    // The change time, which no writer can set back, tells a write since the run began.
    const Clock::time_point changed = time_point_of(info.st_ctim);
    if (changed_during_run(changed, settled_before)) {
        close();
        error = in_flux(source);
        return false;
    }
    return true;
}

bool HeldSource::unchanged(FsError& error) const {
    struct stat now {};
    if (fstat(static_cast<int>(handle_), &now) != 0 || !stamp_of(now).same_version(stamp)) {
        error = in_flux(path);
        return false;
    }
    return true;
}

bool HeldSource::unchanged_at_path(FsError& error) const {
    struct stat at_path {};
    if (!unchanged(error)) {
        return false;
    }
    if (stat(path.c_str(), &at_path) != 0 ||
        static_cast<std::uint64_t>(at_path.st_dev) != stamp.volume ||
        static_cast<std::uint64_t>(at_path.st_ino) != stamp.file) {
        error = in_flux(path);
        return false;
    }
    return true;
}

bool source_in_flux(const FsError& error) {
    return error.code == EAGAIN;
}

}  // namespace arvesto::platform
