#pragma once

// What a lock shared between computers needs from the system: the computer's name, the
// process's id and whether a process of this computer is still alive, and a small file
// created exclusively (never through one already there) or rewritten in place.
//
// Exclusive creation is atomic on the file server as well: O_CREAT|O_EXCL is an exclusive
// create on NFS (version 3 on) and on a CIFS mount, CREATE_NEW is the SMB create that fails
// on an existing name.

#include "platform/file_ops.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace arvesto::platform {

// The computer's name as the network knows it (POSIX: gethostname; Windows: the DNS host
// name), UTF-8; empty when the system gives none.
std::string host_name();
// The id of this process.
std::int64_t current_process_id();
// Whether a process of this id runs on this computer; one that exists but cannot be looked
// into counts as alive.
bool process_alive(std::int64_t pid);

enum class Created { created, exists, failed };
// Creates the file with `content`, never opening one already there (exists). A file whose
// content could not be written whole is removed again (failed, with the error).
Created create_exclusive(const NativePath& path, std::string_view content, FsError& error);
// Writes `content` over the start of an existing file and cuts it to that length, in one
// write, without creating the file when it is gone.
bool rewrite_in_place(const NativePath& path, std::string_view content, FsError& error);

}  // namespace arvesto::platform
