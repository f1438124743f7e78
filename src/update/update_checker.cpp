#include "update/update_checker.h"

#include "settings/text_rules.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <algorithm>
#include <compare>
#include <cstdio>
#include <vector>

namespace arvesto {
namespace {

constexpr auto VERSION_PATH = "/api/arvesto/version.json";

// One unreadable piece makes the whole version unreadable, so a version is never judged by only
// some of its pieces. Empty pieces are kept by the split: "1..2" has three.
std::optional<std::vector<WholeNumber>> version_numbers(const QString& version) {
    std::vector<WholeNumber> numbers;
    for (const QStringView piece : QStringView(version).split(u'.')) {
        std::optional<WholeNumber> number = read_whole_number(piece);
        if (!number) return std::nullopt;
        numbers.push_back(std::move(*number));
    }
    return numbers;
}

// Numbers of any length: without leading zeros the longer magnitude is the greater, and equal
// lengths compare digit by digit.
std::strong_ordering compare(const WholeNumber& a, const WholeNumber& b) {
    if (a.negative != b.negative)
        return a.negative ? std::strong_ordering::less : std::strong_ordering::greater;
    // Length has to come first: compared as text alone, "9" would be greater than "10".
    std::strong_ordering magnitude = a.digits.size() <=> b.digits.size();
    if (magnitude == std::strong_ordering::equal) magnitude = a.digits <=> b.digits;
    // Below zero the greater magnitude is the lesser number, so the order is turned round: for -12
    // against -5 the magnitude is greater and the answer less.
    return a.negative ? 0 <=> magnitude : magnitude;
}

// The order of two versions of whole numbers, the shorter extended with zeros; nothing when
// either is not such a version.
std::optional<std::strong_ordering> version_order(const QString& a, const QString& b) {
    std::optional<std::vector<WholeNumber>> first = version_numbers(a);
    std::optional<std::vector<WholeNumber>> second = version_numbers(b);
    if (!first || !second) return std::nullopt;
    const std::size_t length = std::max(first->size(), second->size());
    first->resize(length, WholeNumber{false, "0"});
    second->resize(length, WholeNumber{false, "0"});
    for (std::size_t i = 0; i < length; ++i) {
        const std::strong_ordering order = compare((*first)[i], (*second)[i]);
        if (order != std::strong_ordering::equal) return order;
    }
    return std::strong_ordering::equal;
}

// A string is given bare, without quotes or escapes; any other kind appears as its JSON line, so
// the number 5 reads 5 and a nested list keeps its brackets.
QString item_text(const ManifestValue& item) {
    if (item.is_string()) return QString::fromStdString(item.get<std::string>());
    return QString::fromUtf8(manifest_line(item));
}

// Nothing only when the member is absent. A member that is present but null is returned as null,
// so the defaults callers give with value_or do not replace it.
std::optional<ManifestValue> member(const ManifestValue& manifest, const char* name) {
    const auto found = manifest.find(name);
    if (found == manifest.end()) return std::nullopt;
    return *found;
}

}  // namespace

QUrl version_check_url() {
    const QString named = qEnvironmentVariable("ARVESTO_UPDATE_URL");
    if (!named.isEmpty()) return QUrl(named);
    return QUrl(QStringLiteral(ARVESTO_UPDATE_ENDPOINT) + QLatin1String(VERSION_PATH));
}

bool update_check_wanted() {
    const QByteArray off = qgetenv("ARVESTO_NO_UPDATE_CHECK");
    return off.isEmpty() || off == "0";
}

UpdateChecker::UpdateChecker(QString version, QString cache_path, QUrl address, ServerTrust roots)
    : current_version(std::move(version)),
      cache_file(std::move(cache_path)),
      endpoint(std::move(address)),
      trust(std::move(roots)) {}

std::pair<bool, std::optional<ManifestValue>> UpdateChecker::check_for_updates(
    int timeout_seconds) {
    QByteArray body;
    QString error;
    ManifestValue manifest;
    if (!fetch(timeout_seconds, &body, &error) || !parse_manifest_body(body, &manifest, &error)) {
        report_update_check_failure(error);
        return {false, std::nullopt};
    }
    _save_cache(manifest);
    if (!manifest.is_object()) {
        report_update_check_failure(QStringLiteral("the manifest is not a JSON object"));
        return {false, std::nullopt};
    }
    latest_version =
        member(manifest, "latest_version").value_or(ManifestValue(current_version.toStdString()));
    download_url = member(manifest, "download_url").value_or(ManifestValue(""));
    changelog = member(manifest, "changelog").value_or(ManifestValue::array());
    force_update = manifest_truth(member(manifest, "force_update").value_or(false));
    installer_sha256 = member(manifest, "sha256");
    return {_compare_versions(current_version, *latest_version), std::move(manifest)};
}

bool UpdateChecker::fetch(int timeout_seconds, QByteArray* body, QString* error) const {
    if (!is_https_address(endpoint)) {
        *error = QStringLiteral("the update address is not https: %1").arg(endpoint.toString());
        return false;
    }
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(https_get_request(
        endpoint, QStringLiteral("Arvesto/") + current_version, timeout_seconds * 1000, trust));
    // A body past the bound is refused as it arrives, never read whole.
    bool oversized = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, &oversized](qint64 received, qint64 announced) {
                         if (received <= MAX_MANIFEST_BYTES && announced <= MAX_MANIFEST_BYTES)
                             return;
                         oversized = true;
                         reply->abort();
                     });
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    if (!reply->isFinished()) wait.exec(QEventLoop::ExcludeUserInputEvents);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = false;
    if (status >= 400)
        *error = QStringLiteral("HTTP status %1").arg(status);
    else if (oversized)
        *error = QStringLiteral("the manifest is larger than %1 bytes").arg(MAX_MANIFEST_BYTES);
    else if (reply->error() == QNetworkReply::OperationCanceledError)
        *error = QStringLiteral("no answer within %1 s").arg(timeout_seconds);
    else if (reply->error() != QNetworkReply::NoError)
        *error = reply->errorString();
    else
        ok = true;
    if (ok) *body = reply->readAll();
    reply->deleteLater();
    return ok;
}

bool UpdateChecker::_compare_versions(const QString& current, const ManifestValue& latest) {
    if (!latest.is_string()) return false;
    return version_order(QString::fromStdString(latest.get<std::string>()), current) ==
           std::strong_ordering::greater;
}

bool UpdateChecker::_save_cache(const ManifestValue& manifest) const {
    if (cache_file.isEmpty()) return false;
    const QByteArray line = manifest_line(manifest);
    // Written beside the cache under a temporary name and renamed over the old one.
    QSaveFile file(cache_file);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Leaving before commit discards the temporary file, so a failed write keeps the previous
    // cache intact.
    if (file.write(line) != line.size()) return false;
    return file.commit();
}

bool same_version(const QString& a, const QString& b) {
    return version_order(a, b) == std::strong_ordering::equal;
}

UpdateInfo UpdateChecker::update_info() const {
    UpdateInfo info;
    info.current_version = current_version;
    if (latest_version && latest_version->is_string())
        info.latest_version = QString::fromStdString(latest_version->get<std::string>());
    if (download_url && download_url->is_string())
        info.download_url = QString::fromStdString(download_url->get<std::string>());
    if (changelog.is_array()) {
        for (const ManifestValue& item : changelog) info.changelog.append(item_text(item));
    }
    info.force_update = force_update;
    if (installer_sha256 && !installer_sha256->is_null())
        info.installer_sha256 = item_text(*installer_sha256);
    return info;
}

void report_update_check_failure(const QString& error) {
    const QByteArray line =
        (QStringLiteral("Eroare verificare actualizări: ") + error + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    // Standard output may be buffered when it is not a terminal; flushing makes the line appear at
    // once.
    std::fflush(stdout);
}

}  // namespace arvesto
