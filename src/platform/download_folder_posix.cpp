/*
 * Settles the parent folder, creates the download folder in it and then inspects what is really
 * there, whether just made or found. `folder` is assigned only after every check has passed, so a
 * failure leaves the caller's value alone.
 */
#include "platform/download_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace arvesto::platform {
namespace {

bool fail(int code, const NativePath& path, FsError& error) {
    error = FsError{code, std::generic_category().message(code), path};
    return false;
}

}  // namespace

bool prepare_download_folder(NativePath& folder, FsError& error) {
    const char* temp = std::getenv("TEMP");
    std::error_code code;
    NativePath parent = temp != nullptr && *temp != '\0'
                            ? NativePath(temp)
                            : std::filesystem::temp_directory_path(code);
    if (code) return fail(code.value(), "TEMP", error);
    if (!create_directories(parent, error)) return false;
    const NativePath candidate = parent / "Arvesto_Update";
    // An existing entry is no error yet; the checks below decide whether it will do.
    if (::mkdir(candidate.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(errno, candidate, error);
    struct stat info {};
    // lstat describes a link itself, so a link to a folder fails the S_ISDIR test. Of the modes,
    // 0755 passes and 0775 is refused for its group write bit.
    if (::lstat(candidate.c_str(), &info) != 0) return fail(errno, candidate, error);
    if (!S_ISDIR(info.st_mode)) return fail(ENOTDIR, candidate, error);
    // Someone else's folder, or one others may write in, could have its file swapped.
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(EACCES, candidate, error);
    folder = candidate;
    return true;
}

}  // namespace arvesto::platform
