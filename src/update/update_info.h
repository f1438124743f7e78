#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace arvesto {

// What the update dialog is told about a newer version.
struct UpdateInfo {
    QString current_version;
    std::optional<QString> latest_version;  // nothing when the manifest's value is not text
    QString download_url;                   // "" when absent or not text
    QStringList changelog;                  // the manifest's list, each item as text
    bool force_update = false;
    // The manifest's `sha256`, when it has one: the downloaded installer must match it.
    std::optional<QString> installer_sha256;
};

}  // namespace arvesto
