#include "platform/drive_kind.h"

#include <sys/statfs.h>

#include <array>

namespace arvesto::platform {
namespace {

// The f_type values of the network file systems (linux/magic.h and the file systems' own).
constexpr std::array<unsigned long, 9> NETWORK_FILE_SYSTEMS = {
    0x6969UL,      // NFS
    0x517BUL,      // SMB
    0xFF534D42UL,  // CIFS
    0xFE534D42UL,  // SMB2
    0x01021997UL,  // 9P
    0x00C36400UL,  // Ceph
    0x5346414FUL,  // AFS
    0x73757245UL,  // Coda
    0x65735546UL,  // FUSE
};

}  // namespace

bool is_network_folder(const std::filesystem::path& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) return false;
    const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
    for (const unsigned long network : NETWORK_FILE_SYSTEMS)
        if (type == network) return true;
    return false;
}

}  // namespace arvesto::platform
