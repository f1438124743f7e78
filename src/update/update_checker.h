#pragma once

#include "update/https_get.h"
#include "update/manifest.h"
#include "update/update_info.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace arvesto {

// The manifest's address: the one ARVESTO_UPDATE_URL names when set (a developer's run
// against a server of their own), else the vendor's, fixed at build time
// (ARVESTO_UPDATE_ENDPOINT).
QUrl version_check_url();

// False when ARVESTO_NO_UPDATE_CHECK is set to anything but "" or "0": a developer's or a
// test's run of the program asks nobody.
bool update_check_wanted();

// One check of the vendor's manifest: the fields are filled by check_for_updates.
class UpdateChecker {
public:
    // `endpoint` and `trust` are the vendor's and the system's unless a test names its own
    // server; `cache_file` is version_cache.json of the data folder ("" writes no cache).
    UpdateChecker(QString version, QString cache_path, QUrl address = version_check_url(),
                  ServerTrust roots = {});

    // Fetches and reads the manifest, waiting in a local event loop (the window keeps
    // painting). Answers whether the manifest names a newer version, and the manifest
    // (nothing after a failure, which also prints the one line of the update check).
    std::pair<bool, std::optional<ManifestValue>> check_for_updates(int timeout_seconds = 5);

    // True when `latest` is a text of whole numbers newer than `current`.
    static bool _compare_versions(const QString& current, const ManifestValue& latest);

    // Replaces the cache file by the manifest's line; false when it cannot be written.
    bool _save_cache(const ManifestValue& manifest) const;

    UpdateInfo update_info() const;

    QString current_version;
    std::optional<ManifestValue> latest_version;
    std::optional<ManifestValue> download_url;
    ManifestValue changelog = ManifestValue::array();
    bool force_update = false;
    // Optional: the installer's SHA-256, which the download must then match.
    std::optional<ManifestValue> installer_sha256;

private:
    bool fetch(int timeout_seconds, QByteArray* body, QString* error) const;

    QString cache_file;
    QUrl endpoint;
    ServerTrust trust;
};

// True when both are texts of whole numbers that name the same version ("2.2.0" and
// "2.2.0.0").
bool same_version(const QString& a, const QString& b);

// The one line a failed update check leaves on standard output.
void report_update_check_failure(const QString& error);

}  // namespace arvesto
