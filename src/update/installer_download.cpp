#include "update/installer_download.h"

#include "platform/code_signature.h"
#include "platform/download_folder.h"
#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "settings/text_rules.h"
#include "update/update_checker.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <array>

namespace arvesto {
namespace {

constexpr qint64 BLOCK_SIZE = 8192;
// Qt stops reading from the network while this much waits unread.
constexpr qint64 READ_BUFFER_SIZE = 8 * BLOCK_SIZE;

// A transfer in progress: the reply streamed into the file as it comes.
class Transfer {
public:
    Transfer(const std::atomic<bool>& cancel_flag, const DownloadEvents& sink, QFile& target)
        : cancelled(cancel_flag), events(sink), file(target) {}

    // Empty when the body is complete in the file; nothing to report after a cancel.
    std::optional<QString> run(QNetworkReply& reply, int timeout_seconds);

private:
    bool read_blocks(QNetworkReply& reply);
    std::optional<QString> failure(QNetworkReply& reply, int timeout_seconds) const;

    const std::atomic<bool>& cancelled;
    const DownloadEvents& events;
    QFile& file;
    std::optional<std::int64_t> size;
    std::int64_t received = 0;
    std::optional<QString> write_error;
    bool stopped = false;
};

std::optional<QString> Transfer::run(QNetworkReply& reply, int timeout_seconds) {
    QEventLoop wait;
    QObject::connect(&reply, &QNetworkReply::readyRead, &wait, [&] {
        if (!read_blocks(reply)) wait.quit();
    });
    QObject::connect(&reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    if (!reply.isFinished()) wait.exec();
    if (!stopped && reply.isFinished() && reply.error() == QNetworkReply::NoError)
        read_blocks(reply);
    if (stopped) {
        reply.abort();
        if (write_error) return write_error;
        return QString();
    }
    // A body cut short by the server is no installer, whatever the connection's end says.
    if (size && *size > 0 && received < *size &&
        reply.error() != QNetworkReply::OperationCanceledError)
        return QStringLiteral("the download ended after %1 of %2 bytes").arg(received).arg(*size);
    return failure(reply, timeout_seconds);
}

// False once the transfer must stop (cancelled, a size or write failure).
bool Transfer::read_blocks(QNetworkReply& reply) {
    if (!size) {
        const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400) {
            reply.abort();  // reported by its status; the page that came with it is not wanted
            return false;
        }
        // Read from the header itself: Qt's own value takes any text as a size.
        if (!reply.hasRawHeader("content-length")) {
            size = 0;
        } else {
            const QByteArray text = reply.rawHeader("content-length");
            const std::optional<WholeNumber> number = read_whole_number(QString::fromLatin1(text));
            const std::optional<std::int64_t> value = number ? number->value() : std::nullopt;
            if (!value) {
                write_error = QStringLiteral("the size header is not a number: '%1'")
                                  .arg(QString::fromLatin1(text));
                stopped = true;
                return false;
            }
            size = *value;
        }
    }
    std::array<char, BLOCK_SIZE> block{};
    while (reply.bytesAvailable() > 0) {
        if (cancelled.load()) {
            stopped = true;
            return false;
        }
        const qint64 got = reply.read(block.data(), BLOCK_SIZE);
        if (got <= 0) break;
        if (file.write(block.data(), got) != got) {
            write_error = file.errorString();
            stopped = true;
            return false;
        }
        received += got;
        if (*size > 0) {
            events.progress(static_cast<double>(received) / static_cast<double>(*size), received,
                            *size);
        }
    }
    return true;
}

std::optional<QString> Transfer::failure(QNetworkReply& reply, int timeout_seconds) const {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) return QStringLiteral("HTTP status %1").arg(status);
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("no data within %1 s").arg(timeout_seconds);
    if (reply.error() != QNetworkReply::NoError) return reply.errorString();
    return std::nullopt;
}

// A name that stays inside the download folder and that Windows can hold: a backslash or a
// drive's colon from the address would lead out of it.
bool is_plain_file_name(const QString& name) {
    static const QString NOT_IN_NAMES = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || NOT_IN_NAMES.contains(c)) return false;
    }
    return true;
}

std::optional<QString> sha256_of(const platform::InstallerFile& installer, std::string& reason) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!installer.read_all(
            [&hash](const char* data, std::size_t size) {
                hash.addData(QByteArrayView(data, static_cast<qsizetype>(size)));
            },
            reason))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

// The checks beyond the signature that tie the file to the manifest. False with the reason.
bool matches_manifest(const platform::InstallerFile& installer, const DownloadRequest& request,
                      std::string& reason) {
    if (request.sha256) {
        const std::optional<QString> digest = sha256_of(installer, reason);
        if (!digest) return false;
        if (digest->compare(*request.sha256, Qt::CaseInsensitive) != 0) {
            reason = QStringLiteral("the installer's SHA-256 is %1, not %2 as the manifest says")
                         .arg(*digest, *request.sha256)
                         .toStdString();
            return false;
        }
    }
    std::optional<std::string> version;
    if (!platform::read_installer_version(installer, version, reason)) return false;
    if (version && request.latest_version &&
        !same_version(QString::fromStdString(*version), *request.latest_version)) {
        reason = "the installer is version " + *version + ", not " +
                 request.latest_version->toStdString() + " as the manifest says";
        return false;
    }
    return true;
}

}  // namespace

QString installer_file_name(const QString& address, const std::optional<QString>& latest_version) {
    const QString last = address.mid(address.lastIndexOf(u'/') + 1);
    if (last.endsWith(QLatin1String(".exe")) && is_plain_file_name(last)) return last;
    return QStringLiteral("Arvesto_Setup_%1.exe")
        .arg(latest_version.value_or(QStringLiteral("new")));
}

void download_installer(const DownloadRequest& request, const std::atomic<bool>& cancelled,
                        const DownloadEvents& events) {
    if (!is_https_address(request.address)) {
        events.failed(QStringLiteral("not an https address: %1").arg(request.address.toString()));
        return;
    }
    platform::NativePath folder;
    platform::FsError folder_error;
    if (!platform::prepare_download_folder(folder, folder_error)) {
        events.failed(describe(folder_error));
        return;
    }
    const QString path =
        from_native(folder / to_native(installer_file_name(request.address.toString(),
                                                           request.latest_version)));

    // The name is replaced by a file of our own, never written through what was there.
    QFile file(path);
    if (QFile::exists(path) && !QFile::remove(path)) {
        events.failed(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        events.failed(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return;
    }

    QNetworkAccessManager network;
    QNetworkReply* reply =
        network.get(https_get_request(request.address, QStringLiteral("Arvesto Updater"),
                                      request.timeout_seconds * 1000, request.trust));
    reply->setReadBufferSize(READ_BUFFER_SIZE);
    Transfer transfer(cancelled, events, file);
    const std::optional<QString> error = transfer.run(*reply, request.timeout_seconds);
    delete reply;
    const bool closed = file.flush();
    file.close();
    if (error) {
        if (!error->isEmpty()) events.failed(*error);
        return;
    }
    if (!closed) {
        events.failed(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return;
    }

    auto installer = std::make_shared<platform::InstallerFile>();
    std::string reason;
    if (!installer->open(to_native(path), reason) ||
        !platform::verify_code_signature(*installer, request.signature, reason) ||
        !matches_manifest(*installer, request, reason)) {
        installer->close();
        QFile::remove(path);
        events.failed(QString::fromStdString(reason));
        return;
    }
    events.verified(std::move(installer));
}

}  // namespace arvesto
