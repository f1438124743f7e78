#include "fixture.h"
#include "platform/data_folder.h"
#include "runner.h"

#include <shlobj.h>

using arvesto::platform::data_folder_parent;
using namespace arvesto::wintest;

namespace {

// The roaming application-data folder as the older shell call names it, independently of
// SHGetKnownFolderPath.
Path shell_roaming_folder() {
    wchar_t folder[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return {};
    return Path(folder);
}

}  // namespace

// Letters outside the ANSI code page 1252 (Ș) come through: the variable is read wide.
WIN_TEST(data_folder_is_appdata_when_set) {
    const std::wstring appdata = L"C:\\Users\\\u0218tefan Ionescu\\AppData\\Roaming";
    const EnvironmentOverride set(L"APPDATA", appdata);
    CHECK_EQ(data_folder_parent(), Path(appdata));
}

WIN_TEST(data_folder_is_roaming_known_folder_without_appdata) {
    const Path roaming = shell_roaming_folder();
    REQUIRE(!roaming.empty());
    for (const std::optional<std::wstring>& value :
         {std::optional<std::wstring>(), std::optional<std::wstring>(L"")}) {
        const EnvironmentOverride unset(L"APPDATA", value);
        const Path parent = data_folder_parent();
        CHECK_EQ(parent, roaming);
        CHECK(parent.is_absolute());
    }
}
