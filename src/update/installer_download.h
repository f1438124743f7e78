#pragma once

#include "platform/code_signature.h"
#include "platform/installer_file.h"
#include "update/https_get.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace arvesto {

// The installer's file name: the address's text after its last "/" when that ends with
// ".exe" (letter case counts), else "Arvesto_Setup_{latest_version}.exe" ("new" without one).
QString installer_file_name(const QString& address, const std::optional<QString>& latest_version);

// What a download reports, each call on the download thread with its own values.
struct DownloadEvents {
    std::function<void(double fraction, std::int64_t received, std::int64_t size)> progress;
    std::function<void(const QString& error)> failed;
    // The verified installer, held open until it is started.
    std::function<void(std::shared_ptr<platform::InstallerFile> installer)> verified;
};

struct DownloadRequest {
    QUrl address;
    std::optional<QString> latest_version;
    int timeout_seconds = 30;
    ServerTrust trust;
    // The installer's SHA-256 as the manifest gives it (hexadecimal), when it gives one.
    std::optional<QString> sha256 = std::nullopt;
    platform::SignaturePolicy signature = {};
};

// Downloads the installer into the private download folder, streamed in 8192-byte blocks with
// a progress report after each, and checks the file it holds: its signature by our publisher,
// the manifest's SHA-256 when there is one, and the version it carries where the system
// reads one (it must be `latest_version`). A file that fails is deleted. Reports exactly one
// of failed or verified, unless `cancelled` is seen set before a block: then it stops and
// reports nothing. Runs on the calling thread, in a local event loop.
void download_installer(const DownloadRequest& request, const std::atomic<bool>& cancelled,
                        const DownloadEvents& events);

}  // namespace arvesto
