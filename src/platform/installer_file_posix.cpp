/*
 * Holds a downloaded installer open by descriptor and starts it from its path in a new session.
 * Opening first lets go of any earlier file; starting needs an open one and closes it whether or
 * not the spawn succeeds.
 */
#include "platform/installer_file.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace arvesto::platform {
namespace {

std::string error_text(int code) {
    return std::generic_category().message(code);
}

}  // namespace

InstallerFile::~InstallerFile() {
    close();
}

bool InstallerFile::open(const std::filesystem::path& path, std::string& reason) {
    close();
    // O_NOFOLLOW refuses a link only as the path's last part; O_CLOEXEC keeps the descriptor out
    // of the started installer.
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
    file_path = path;
    native = fd;
    return true;
}

// The -1 makes a repeated close, such as the destructor's, do nothing; the path is kept.
void InstallerFile::close() {
    if (native >= 0) ::close(static_cast<int>(native));
    native = -1;
}

bool start_installer(InstallerFile& file, std::string& reason) {
    if (file.handle() < 0) {
        reason = "the installer is not open";
        return false;
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string program = file.path().string();
    char* arguments[] = {program.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns its error code instead of setting errno.
    const int code =
        ::posix_spawn(&child, program.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    file.close();
    if (code != 0) {
        reason = error_text(code) + ": " + program;
        return false;
    }
    return true;
}

}  // namespace arvesto::platform
