#include "settings/app_paths.h"

#include "platform/data_folder.h"
#include "platform/native_path.h"
#include "platform/path_join.h"

#include <filesystem>
#include <system_error>

namespace arvesto {
namespace {

bool create_folder(const QString& folder, QString* error) {
    std::error_code code;
    const std::filesystem::path native = to_native(folder);
    std::filesystem::create_directories(native, code);
    // An existing file of that name is not a folder that will do.
    if (!code && !std::filesystem::is_directory(native))
        code = std::make_error_code(std::errc::not_a_directory);
    if (!code) return true;
    // The three texts go into one arg() call, which fills the places in a single pass, so a folder
    // name containing "%2" is not itself replaced.
    if (error != nullptr)
        *error =
            QStringLiteral("cannot create the folder %1: %2 (error %3)")
                .arg(folder, QString::fromLocal8Bit(code.message()), QString::number(code.value()));
    return false;
}

}  // namespace

AppPaths AppPaths::from_environment() {
    const std::filesystem::path parent = platform::data_folder_parent();
    if (parent.empty()) return {};
    return under(from_native(parent));
}

AppPaths AppPaths::under(const QString& parent) {
    return in_folder(path_join(parent, QStringLiteral("Arvesto")));
}

AppPaths AppPaths::in_folder(const QString& appdata_dir) {
    AppPaths paths;
    paths.appdata_dir = appdata_dir;
    paths.config_file = path_join(appdata_dir, QStringLiteral("config.json"));
    paths.log_dir = path_join(appdata_dir, QStringLiteral("logs"));
    paths.version_cache_file = path_join(appdata_dir, QStringLiteral("version_cache.json"));
    return paths;
}

bool create_data_folders(const AppPaths& paths, QString* error) {
    if (paths.appdata_dir.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral(
                "no per-user data folder: neither APPDATA nor the home folder is known");
        return false;
    }
    // Stops at the first failure, so the error describes that folder and the logs folder is not
    // tried after it.
    return create_folder(paths.appdata_dir, error) && create_folder(paths.log_dir, error);
}

}  // namespace arvesto
