#pragma once

#include <filesystem>

namespace arvesto::platform {

// Whether `folder` lies on a file system reached over the network: on Windows a UNC path or a
// mapped network drive, on POSIX an NFS, SMB/CIFS, 9P, Ceph, AFS or FUSE mount (FUSE is how
// most user-space network file systems are mounted). False when the folder cannot be examined.
bool is_network_folder(const std::filesystem::path& folder);

}  // namespace arvesto::platform
