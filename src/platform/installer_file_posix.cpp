#include "platform/installer_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace arvesto::platform {
namespace {

std::string error_text(int code) {
    return std::generic_category().message(code);
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void exec_held(int fd, int report, char** arguments) {
    ::setsid();
    // Started from the descriptor; a script's interpreter reads it by its /dev/fd name, so
    // it stays open across the exec.
    ::fcntl(fd, F_SETFD, 0);
    ::fexecve(fd, arguments, environ);
    const int code = errno;
    while (::write(report, &code, sizeof(code)) < 0 && errno == EINTR) {}
    ::_exit(127);
}

}  // namespace

InstallerFile::~InstallerFile() {
    close();
}

bool InstallerFile::open(const std::filesystem::path& path, std::string& reason) {
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        reason = error_text(errno) + ": " + path.string();
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "not a regular file: " + path.string();
        return false;
    }
    // Nothing writes to it from here on, by its path or by a descriptor opened later.
    if (::fchmod(fd, S_IRUSR | S_IXUSR) != 0) {
        reason = error_text(errno) + ": " + path.string();
        ::close(fd);
        return false;
    }
    file_path = path;
    native = fd;
    return true;
}

// The -1 makes a repeated close, such as the destructor's, do nothing; the path is kept.
void InstallerFile::close() {
    if (native >= 0) ::close(static_cast<int>(native));
    native = -1;
}

bool InstallerFile::read_all(const std::function<void(const char*, std::size_t)>& sink,
                             std::string& reason) const {
    if (native < 0) {
        reason = "the installer is not open";
        return false;
    }
    char block[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(static_cast<int>(native), block, sizeof(block), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = error_text(errno) + ": " + file_path.string();
            return false;
        }
        if (got == 0) return true;
        sink(block, static_cast<std::size_t>(got));
        offset += got;
    }
}

bool read_installer_version(const InstallerFile&, std::optional<std::string>& version,
                            std::string&) {
    version.reset();
    return true;
}

bool start_installer(InstallerFile& file, std::string& reason) {
    if (file.handle() < 0) {
        reason = "the installer is not open";
        return false;
    }
    const int fd = static_cast<int>(file.handle());
    std::string program = file.path().string();
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::lstat(program.c_str(), &named) != 0 ||
        !same_file(held, named)) {
        file.close();
        reason = "the installer was replaced after its signature check: " + program;
        return false;
    }
    char* arguments[] = {program.data(), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        reason = error_text(errno) + ": " + program;
        file.close();
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) exec_held(fd, report[1], arguments);
    const int fork_error = errno;
    ::close(report[1]);
    int code = child < 0 ? fork_error : 0;
    if (child > 0) {
        // Nothing comes through the pipe once the exec has closed it: the program runs.
        ssize_t got = 0;
        while ((got = ::read(report[0], &code, sizeof(code))) < 0 && errno == EINTR) {}
        if (got != static_cast<ssize_t>(sizeof(code))) code = 0;
        if (code != 0) ::waitpid(child, nullptr, 0);
    }
    ::close(report[0]);
    file.close();
    if (code != 0) {
        reason = error_text(code) + ": " + program;
        return false;
    }
    return true;
}

}  // namespace arvesto::platform
