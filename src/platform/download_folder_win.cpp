/*
 * Reads TEMP, makes sure that folder exists, creates the download folder in it and accepts the
 * result only after looking at its attributes. Each failure goes through the local fail, which
 * fills the error and returns false.
 */
#include "platform/download_folder.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace arvesto::platform {
namespace {

bool fail(DWORD code, const NativePath& path, FsError& error) {
    error = FsError{static_cast<int>(code), std::system_category().message(static_cast<int>(code)),
                    path};
    // System messages end in a full stop and line break, which FsError messages must not have.
    while (!error.message.empty() &&
           (error.message.back() == '\n' || error.message.back() == '\r' ||
            error.message.back() == '.' || error.message.back() == ' '))
        error.message.pop_back();
    return false;
}

}  // namespace

bool prepare_download_folder(NativePath& folder, FsError& error) {
    // The sizing call counts the terminating null and the reading call does not: for a value of 7
    // characters they return 8 and 7, so the resize drops the null.
    const DWORD length = GetEnvironmentVariableW(L"TEMP", nullptr, 0);
    if (length == 0) return fail(ERROR_ENVVAR_NOT_FOUND, "TEMP", error);
    std::wstring temp(length, L'\0');
    temp.resize(GetEnvironmentVariableW(L"TEMP", temp.data(), length));
    if (temp.empty()) return fail(ERROR_ENVVAR_NOT_FOUND, "TEMP", error);

    const NativePath parent(temp);
    if (!create_directories(parent, error)) return false;
    const NativePath candidate = parent / L"Arvesto_Update";
    if (!CreateDirectoryW(candidate.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return fail(GetLastError(), candidate, error);
    // A junction or link there could lead the download anywhere.
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(GetLastError(), candidate, error);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return fail(ERROR_DIRECTORY, candidate, error);
    // A junction also carries the directory attribute and passes the test above, so it needs this
    // one.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return fail(ERROR_ACCESS_DENIED, candidate, error);
    folder = candidate;
    return true;
}

}  // namespace arvesto::platform
