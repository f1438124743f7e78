#include "platform/lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <system_error>

namespace arvesto::platform {
namespace {

FsError error_for(int code, const NativePath& path) {
    return FsError{code, std::generic_category().message(code), path};
}

bool write_whole(int fd, std::string_view content, int& code) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t got = pwrite(fd, content.data() + written, content.size() - written,
                                   static_cast<off_t>(written));
        if (got < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        written += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::string host_name() {
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) return {};
    return std::string(name.data());
}

std::int64_t current_process_id() {
    return static_cast<std::int64_t>(getpid());
}

bool process_alive(std::int64_t pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

Created create_exclusive(const NativePath& path, std::string_view content, FsError& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return Created::exists;
        error = error_for(errno, path);
        return Created::failed;
    }
    int code = 0;
    if (write_whole(fd, content, code) && fsync(fd) != 0) code = errno;
    if (close(fd) != 0 && code == 0) code = errno;
    if (code != 0) {
        unlink(path.c_str());
        error = error_for(code, path);
        return Created::failed;
    }
    return Created::created;
}

bool rewrite_in_place(const NativePath& path, std::string_view content, FsError& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = error_for(errno, path);
        return false;
    }
    int code = 0;
    if (write_whole(fd, content, code) && ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
        code = errno;
    }
    // On NFS the close sends what was written: others see it from their next open.
    if (close(fd) != 0 && code == 0) code = errno;
    if (code != 0) {
        error = error_for(code, path);
        return false;
    }
    return true;
}

}  // namespace arvesto::platform
