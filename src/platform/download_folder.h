#pragma once

#include "platform/file_ops.h"

namespace arvesto::platform {

// The folder installers are downloaded to: "Arvesto_Update" under the temporary folder
// (Windows: the folder named by TEMP; POSIX: TEMP when set, else the system's temporary
// folder), created when missing. Only a real folder (never a link) will do; on POSIX it must
// also belong to the user and be writable by nobody else, since the file checked in it is
// the file started. On failure returns false and fills the error.
bool prepare_download_folder(NativePath& folder, FsError& error);

}  // namespace arvesto::platform
