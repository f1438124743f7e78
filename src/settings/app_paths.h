#pragma once

#include <QString>

namespace arvesto {

// Where the program keeps its own files, fixed once at start.
struct AppPaths {
    QString appdata_dir;         // the data folder: <parent>/Arvesto
    QString config_file;         // appdata_dir/config.json
    QString log_dir;             // appdata_dir/logs
    QString version_cache_file;  // appdata_dir/version_cache.json

    // The data folder under APPDATA when it is set, else under the platform's per-user folder.
    static AppPaths from_environment();
    // The data folder under `parent`, as when APPDATA names it.
    static AppPaths under(const QString& parent);
    // The same layout under an explicit data folder.
    static AppPaths in_folder(const QString& appdata_dir);
};

// Creates the data folder and its logs folder with any missing parents.
// On failure returns false and puts a one-line reason in *error.
bool create_data_folders(const AppPaths& paths, QString* error);

}  // namespace arvesto
