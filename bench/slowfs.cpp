// slowfs: a FUSE file system that shows a folder under a mount point and waits a fixed time
// before each operation it answers, so that a local disk behaves like a network share whose
// every request is a round trip.
//
//   slowfs [--stats=FILE] DELAY_US SOURCE MOUNTPOINT [FUSE options, e.g. -f]
//
// Names once looked up stay known (a share's client sends a whole path in one request, so the
// folders above a file cost nothing), while attributes and failed look-ups are asked for each
// time: -o entry_timeout=86400,attr_timeout=0,negative_timeout=0, which later -o options
// override. Change the source folder only through the mount while it is mounted.
//
// --stats=FILE writes, at unmount, how many requests of each kind were answered and their
// total (getattr-in-reply, which costs nothing, left out of it).
//
// Extended attributes are left out on purpose: the kernel would otherwise ask for
// security.capability before every write, a round trip no share makes.

#define FUSE_USE_VERSION 314

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

enum Op {
    op_getattr,
    op_readlink,
    op_mknod,
    op_mkdir,
    op_unlink,
    op_rmdir,
    op_symlink,
    op_rename,
    op_link,
    op_chmod,
    op_chown,
    op_truncate,
    op_open,
    op_read,
    op_write,
    op_statfs,
    op_flush,
    op_release,
    op_fsync,
    op_opendir,
    op_readdir,
    op_releasedir,
    op_fsyncdir,
    op_access,
    op_create,
    op_utimens,
    op_fallocate,
    op_copy_file_range,
    op_lseek,
    op_flock,
    op_getattr_reply,
    op_count
};

constexpr std::array<const char*, op_count> OP_NAMES = {
    "getattr", "readlink",   "mknod",           "mkdir",
    "unlink",  "rmdir",      "symlink",         "rename",
    "link",    "chmod",      "chown",           "truncate",
    "open",    "read",       "write",           "statfs",
    "flush",   "release",    "fsync",           "opendir",
    "readdir", "releasedir", "fsyncdir",        "access",
    "create",  "utimens",    "fallocate",       "copy_file_range",
    "lseek",   "flock",      "getattr-in-reply"};

struct Settings {
    long delay_us = 0;
    int root = -1;  // the source folder, opened before mounting, which may hide it
    std::string stats_path;
};

Settings settings;
std::array<std::atomic<unsigned long>, op_count> answered{};

// The round trip: every operation waits before it touches the source folder.
void round_trip(Op op) {
    answered[op].fetch_add(1, std::memory_order_relaxed);
    timespec left{settings.delay_us / 1000000, (settings.delay_us % 1000000) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

// The library follows a create, mkdir, link or attribute change with a getattr of the same
// path on the same thread, for the attributes of its reply. A share's reply carries them, so
// that getattr is no request of its own.
thread_local std::string replied_path;

int answered_with_attributes(int rc, const char* path) {
    if (rc == 0 && path != nullptr) replied_path = path;
    return rc;
}

bool attributes_of_reply(const char* path) {
    const bool reply = path != nullptr && !replied_path.empty() && replied_path == path;
    replied_path.clear();
    return reply;
}

// Paths come as "/a/b"; the source folder's descriptor resolves them without the mount.
const char* relative(const char* path) {
    while (*path == '/') ++path;
    return *path == '\0' ? "." : path;
}

int result(int rc) {
    return rc < 0 ? -errno : rc;
}

int file_of(const fuse_file_info* fi) {
    return static_cast<int>(fi->fh);
}

int slow_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (attributes_of_reply(path)) {
        answered[op_getattr_reply].fetch_add(1, std::memory_order_relaxed);
    } else {
        round_trip(op_getattr);
    }
    if (fi != nullptr) return result(fstat(file_of(fi), st));
    return result(fstatat(settings.root, relative(path), st, AT_SYMLINK_NOFOLLOW));
}

int slow_readlink(const char* path, char* buffer, size_t size) {
    round_trip(op_readlink);
    const ssize_t length = readlinkat(settings.root, relative(path), buffer, size - 1);
    if (length < 0) return -errno;
    buffer[length] = '\0';
    return 0;
}

int slow_mknod(const char* path, mode_t mode, dev_t device) {
    round_trip(op_mknod);
    return answered_with_attributes(result(mknodat(settings.root, relative(path), mode, device)),
                                    path);
}

int slow_mkdir(const char* path, mode_t mode) {
    round_trip(op_mkdir);
    return answered_with_attributes(result(mkdirat(settings.root, relative(path), mode)), path);
}

int slow_unlink(const char* path) {
    round_trip(op_unlink);
    return result(unlinkat(settings.root, relative(path), 0));
}

int slow_rmdir(const char* path) {
    round_trip(op_rmdir);
    return result(unlinkat(settings.root, relative(path), AT_REMOVEDIR));
}

int slow_symlink(const char* target, const char* path) {
    round_trip(op_symlink);
    return answered_with_attributes(result(symlinkat(target, settings.root, relative(path))), path);
}

int slow_rename(const char* from, const char* to, unsigned int flags) {
    round_trip(op_rename);
    return result(renameat2(settings.root, relative(from), settings.root, relative(to), flags));
}

int slow_link(const char* from, const char* to) {
    round_trip(op_link);
    return answered_with_attributes(
        result(linkat(settings.root, relative(from), settings.root, relative(to), 0)), to);
}

int slow_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    round_trip(op_chmod);
    if (fi != nullptr) return answered_with_attributes(result(fchmod(file_of(fi), mode)), path);
    return answered_with_attributes(result(fchmodat(settings.root, relative(path), mode, 0)), path);
}

int slow_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    round_trip(op_chown);
    if (fi != nullptr) return answered_with_attributes(result(fchown(file_of(fi), uid, gid)), path);
    return answered_with_attributes(
        result(fchownat(settings.root, relative(path), uid, gid, AT_SYMLINK_NOFOLLOW)), path);
}

int slow_truncate(const char* path, off_t size, fuse_file_info* fi) {
    round_trip(op_truncate);
    if (fi != nullptr) return answered_with_attributes(result(ftruncate(file_of(fi), size)), path);
    const int fd = openat(settings.root, relative(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int rc = result(ftruncate(fd, size));
    close(fd);
    return answered_with_attributes(rc, path);
}

int slow_open(const char* path, fuse_file_info* fi) {
    round_trip(op_open);
    const int fd = openat(settings.root, relative(path), fi->flags | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int slow_create(const char* path, mode_t mode, fuse_file_info* fi) {
    round_trip(op_create);
    const int fd = openat(settings.root, relative(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return answered_with_attributes(0, path);
}

int slow_read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    round_trip(op_read);
    const ssize_t got = pread(file_of(fi), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int slow_write(const char*, const char* data, size_t size, off_t offset, fuse_file_info* fi) {
    round_trip(op_write);
    const ssize_t written = pwrite(file_of(fi), data, size, offset);
    return written < 0 ? -errno : static_cast<int>(written);
}

int slow_statfs(const char*, struct statvfs* info) {
    round_trip(op_statfs);
    return result(fstatvfs(settings.root, info));
}

// Each close of a descriptor is a flush: closing a duplicate reports the source's close errors.
int slow_flush(const char*, fuse_file_info* fi) {
    round_trip(op_flush);
    return result(close(dup(file_of(fi))));
}

int slow_release(const char*, fuse_file_info* fi) {
    round_trip(op_release);
    close(file_of(fi));
    return 0;
}

int slow_fsync(const char*, int data_only, fuse_file_info* fi) {
    round_trip(op_fsync);
    return result(data_only != 0 ? fdatasync(file_of(fi)) : fsync(file_of(fi)));
}

DIR* folder_of(const fuse_file_info* fi) {
    return reinterpret_cast<DIR*>(static_cast<uintptr_t>(fi->fh));
}

int slow_opendir(const char* path, fuse_file_info* fi) {
    round_trip(op_opendir);
    const int fd = openat(settings.root, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* folder = fdopendir(fd);
    if (folder == nullptr) {
        const int code = errno;
        close(fd);
        return -code;
    }
    fi->fh = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(folder));
    return 0;
}

// Each batch of entries the kernel asks for is a request, the last, empty one included, as a
// share's client asks for entries until the server says there are no more.
int slow_readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
                 fuse_readdir_flags) {
    round_trip(op_readdir);
    DIR* folder = folder_of(fi);
    if (offset == 0) {
        rewinddir(folder);
    } else {
        seekdir(folder, offset);
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder);
        if (entry == nullptr) return -errno;
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        // Full: the kernel asks again from this entry's offset.
        if (fill(buffer, entry->d_name, &st, entry->d_off, fuse_fill_dir_flags{}) != 0) return 0;
    }
}

int slow_releasedir(const char*, fuse_file_info* fi) {
    round_trip(op_releasedir);
    closedir(folder_of(fi));
    return 0;
}

int slow_fsyncdir(const char*, int data_only, fuse_file_info* fi) {
    round_trip(op_fsyncdir);
    const int fd = dirfd(folder_of(fi));
    return result(data_only != 0 ? fdatasync(fd) : fsync(fd));
}

int slow_access(const char* path, int mask) {
    round_trip(op_access);
    return result(faccessat(settings.root, relative(path), mask, 0));
}

int slow_utimens(const char* path, const timespec times[2], fuse_file_info* fi) {
    round_trip(op_utimens);
    if (fi != nullptr) return answered_with_attributes(result(futimens(file_of(fi), times)), path);
    return answered_with_attributes(
        result(utimensat(settings.root, relative(path), times, AT_SYMLINK_NOFOLLOW)), path);
}

int slow_fallocate(const char*, int mode, off_t offset, off_t length, fuse_file_info* fi) {
    round_trip(op_fallocate);
    return result(fallocate(file_of(fi), mode, offset, length));
}

// A copy inside the share costs one request, as a server-side copy does.
ssize_t slow_copy_file_range(const char*, fuse_file_info* fi_in, off_t offset_in, const char*,
                             fuse_file_info* fi_out, off_t offset_out, size_t length, int flags) {
    round_trip(op_copy_file_range);
    const ssize_t copied = copy_file_range(file_of(fi_in), &offset_in, file_of(fi_out), &offset_out,
                                           length, static_cast<unsigned int>(flags));
    return copied < 0 ? -errno : copied;
}

off_t slow_lseek(const char*, off_t offset, int whence, fuse_file_info* fi) {
    round_trip(op_lseek);
    const off_t position = lseek(file_of(fi), offset, whence);
    return position < 0 ? -errno : position;
}

int slow_flock(const char*, fuse_file_info* fi, int operation) {
    round_trip(op_flock);
    return result(flock(file_of(fi), operation));
}

void* slow_init(fuse_conn_info* connection, fuse_config* config) {
    // Otherwise the kernel asks for the attributes before each read, to see whether the
    // file changed; a share's client holding a lease does not.
    connection->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
    config->use_ino = 1;
    // Operations on an open file go to its descriptor, so a removed open file needs no
    // hidden stand-in, and such operations need no path.
    config->hard_remove = 1;
    config->nullpath_ok = 1;
    return nullptr;
}

void slow_destroy(void*) {
    if (settings.stats_path.empty()) return;
    FILE* out = std::fopen(settings.stats_path.c_str(), "w");
    if (out == nullptr) return;
    unsigned long total = 0;
    for (int op = 0; op < op_count; ++op) {
        const unsigned long count = answered[op].load();
        if (op != op_getattr_reply) total += count;
        if (count != 0) std::fprintf(out, "%s %lu\n", OP_NAMES[op], count);
    }
    std::fprintf(out, "total %lu\n", total);
    std::fclose(out);
}

fuse_operations operations() {
    fuse_operations ops{};
    ops.getattr = slow_getattr;
    ops.readlink = slow_readlink;
    ops.mknod = slow_mknod;
    ops.mkdir = slow_mkdir;
    ops.unlink = slow_unlink;
    ops.rmdir = slow_rmdir;
    ops.symlink = slow_symlink;
    ops.rename = slow_rename;
    ops.link = slow_link;
    ops.chmod = slow_chmod;
    ops.chown = slow_chown;
    ops.truncate = slow_truncate;
    ops.open = slow_open;
    ops.read = slow_read;
    ops.write = slow_write;
    ops.statfs = slow_statfs;
    ops.flush = slow_flush;
    ops.release = slow_release;
    ops.fsync = slow_fsync;
    ops.opendir = slow_opendir;
    ops.readdir = slow_readdir;
    ops.releasedir = slow_releasedir;
    ops.fsyncdir = slow_fsyncdir;
    ops.init = slow_init;
    ops.destroy = slow_destroy;
    ops.access = slow_access;
    ops.create = slow_create;
    ops.utimens = slow_utimens;
    ops.flock = slow_flock;
    ops.fallocate = slow_fallocate;
    ops.copy_file_range = slow_copy_file_range;
    ops.lseek = slow_lseek;
    return ops;
}

int usage() {
    std::fprintf(stderr,
                 "usage: slowfs [--stats=FILE] DELAY_US SOURCE MOUNTPOINT [FUSE options]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int next = 1;
    if (next < argc && std::strncmp(argv[next], "--stats=", 8) == 0) {
        const char* file = argv[next] + 8;
        // The file system runs from "/" once it is in the background.
        char* absolute = realpath(".", nullptr);
        settings.stats_path = file[0] == '/' ? file : std::string(absolute) + "/" + file;
        std::free(absolute);
        ++next;
    }
    if (argc - next < 3) return usage();
    char* end = nullptr;
    settings.delay_us = std::strtol(argv[next], &end, 10);
    if (end == argv[next] || *end != '\0' || settings.delay_us < 0) return usage();
    settings.root = open(argv[next + 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (settings.root < 0) {
        std::perror(argv[next + 1]);
        return 1;
    }
    // Sleeps end when asked for, not up to the default 50 µs later.
    prctl(PR_SET_TIMERSLACK, 1UL);

    std::string timeouts = "entry_timeout=86400,attr_timeout=0,negative_timeout=0";
    std::vector<char*> fuse_args = {argv[0], const_cast<char*>("-o"), timeouts.data()};
    for (int i = next + 2; i < argc; ++i) fuse_args.push_back(argv[i]);
    const fuse_operations ops = operations();
    return fuse_main(static_cast<int>(fuse_args.size()), fuse_args.data(), &ops, nullptr);
}
