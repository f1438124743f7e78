#include "platform/data_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace arvesto::platform {
namespace {

// The variable from the process environment, empty when it is unset. Read through
// GetEnvironmentVariableW rather than the C runtime's copy, so a value set by
// SetEnvironmentVariableW is seen as well.
std::wstring environment_text(const wchar_t* name) {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return {};
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);  // too small: `length` counts the terminating null
    }
}

std::filesystem::path roaming_app_data() {
    PWSTR folder = nullptr;
    std::filesystem::path result;
    if (SUCCEEDED(
            SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder))) {
        result = std::filesystem::path(folder);
    }
    CoTaskMemFree(folder);
    return result;
}

}  // namespace

std::filesystem::path data_folder_parent() {
    const std::wstring appdata = environment_text(L"APPDATA");
    if (!appdata.empty()) return std::filesystem::path(appdata);
    return roaming_app_data();
}

}  // namespace arvesto::platform
