#include "settings/log_rotation.h"

#include "platform/file_ops.h"
#include "platform/native_path.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <tuple>

namespace arvesto {
namespace {

// Names already taken for a rotation within the same second are rare; past this many the log
// stays where it is until the next entry.
constexpr int ROTATION_ATTEMPTS = 9;

// The log's name cut before its last dot: "log_facturi" and ".txt" (or the whole name and "").
std::pair<QString, QString> name_parts(const QFileInfo& log) {
    const QString name = log.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return {name, QString()};
    return {name.first(dot), name.sliced(dot)};
}

// "2025-01-15 10:30:00" as it stands in a file name, where ":" is not allowed on Windows.
QString stamp_for_name(LocalDateTime when) {
    QString stamp = QString::fromLatin1(format_timestamp(when));
    stamp.replace(QLatin1Char(' '), QLatin1Char('_'));
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return stamp;
}

}  // namespace

std::uint64_t log_rotation_limit() {
    const char* text = std::getenv("ARVESTO_LOG_ROTATION_BYTES");
    if (text == nullptr) return LOG_ROTATION_BYTES;
    bool whole = false;
    const qulonglong limit = QByteArray(text).toULongLong(&whole);
    return whole && limit > 0 ? limit : LOG_ROTATION_BYTES;
}

QString rotated_log_path(const QString& log_path, LocalDateTime when, int attempt) {
    const QFileInfo log(log_path);
    const auto [base, suffix] = name_parts(log);
    QString stamp = stamp_for_name(when);
    if (attempt > 1) stamp += QStringLiteral("_%1").arg(attempt);
    return log.dir().filePath(base + QLatin1Char('.') + stamp + suffix);
}

std::uint64_t rotate_log_if_due(const QString& log_path, std::uint64_t limit) {
    const platform::NativePath path = to_native(log_path);
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(path, unknown);
    if (unknown) return unknown == std::errc::no_such_file_or_directory ? limit : 0;
    if (size < limit) return limit - size;
    const LocalDateTime now = local_now();
    for (int attempt = 1; attempt <= ROTATION_ATTEMPTS; ++attempt) {
        const platform::Rotation done =
            platform::rotate_file(path, limit, to_native(rotated_log_path(log_path, now, attempt)));
        if (done != platform::Rotation::name_taken) break;
    }
    return 0;
}

std::vector<RotatedLog> rotated_logs(const QString& log_path) {
    const QFileInfo log(log_path);
    const auto [base, suffix] = name_parts(log);
    const QRegularExpression rotated_name(
        QStringLiteral("^%1\\.(\\d{4}-\\d\\d-\\d\\d)_(\\d\\d)-(\\d\\d)-(\\d\\d)(?:_(\\d+))?%2$")
            .arg(QRegularExpression::escape(base), QRegularExpression::escape(suffix)));
    // Oldest first: by the moment of rotation, then by attempt.
    std::vector<std::tuple<std::chrono::local_seconds, int, QString>> found;
    const QDir folder = log.dir();
    for (const QString& name :
         folder.entryList({base + QStringLiteral(".*")}, QDir::Files, QDir::NoSort)) {
        const QRegularExpressionMatch match = rotated_name.match(name);
        if (!match.hasMatch()) continue;
        const auto rotated = parse_timestamp(
            QStringLiteral("%1 %2:%3:%4")
                .arg(match.captured(1), match.captured(2), match.captured(3), match.captured(4)));
        if (!rotated) continue;
        const int attempt = match.hasCaptured(5) ? match.captured(5).toInt() : 1;
        found.emplace_back(*rotated, attempt, folder.filePath(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<RotatedLog> logs;
    logs.reserve(found.size());
    for (auto& [rotated, attempt, path] : found) logs.push_back({std::move(path), rotated});
    return logs;
}

}  // namespace arvesto
