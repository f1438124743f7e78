#include "platform/drive_kind.h"

#include <windows.h>

#include <vector>

namespace arvesto::platform {
namespace {

// "\\server\share\..." or "\\?\UNC\server\share\...", not a device or a long local path.
bool is_unc(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return true;
    return path.rfind(L"\\\\", 0) == 0 && path.rfind(L"\\\\?\\", 0) != 0 &&
           path.rfind(L"\\\\.\\", 0) != 0;
}

}  // namespace

bool is_network_folder(const std::filesystem::path& folder) {
    const std::wstring path = folder.wstring();
    // The volume root that holds the path ("Z:\", "\\server\share\", a mounted folder's root),
    // whose drive type tells a mapped or UNC share from a local disk.
    std::vector<wchar_t> root(path.size() + MAX_PATH + 1);
    if (!GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return is_unc(path);
    return GetDriveTypeW(root.data()) == DRIVE_REMOTE;
}

}  // namespace arvesto::platform
