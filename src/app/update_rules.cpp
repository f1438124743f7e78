/*
 * Pure helpers that work out the update dialog's texts and its place on the screen, with no
 * widgets or state of their own.
 */
#include "app/update_rules.h"

#include <algorithm>
#include <cmath>

namespace arvesto {
namespace {

constexpr double MEGABYTE = 1048576.0;
constexpr qsizetype CHANGELOG_SHOWN = 5;

// One decimal place: 1572864 bytes give "1.5".
QString megabytes(std::int64_t bytes) {
    return QString::number(static_cast<double>(bytes) / MEGABYTE, 'f', 1);
}

}  // namespace

QString download_progress_text(std::int64_t received, std::int64_t size) {
    return QStringLiteral("Se descarcă: %1 MB / %2 MB").arg(megabytes(received), megabytes(size));
}

QString download_percent_text(double fraction) {
    // Truncated, not rounded, so 0.999 shows 99% and not an early 100%.
    return QString::number(static_cast<long long>(std::trunc(fraction * 100.0))) + u'%';
}

QString changelog_text(const QStringList& changelog) {
    QStringList lines;
    // mid() copes with shorter lists, and entries past the fifth are left out.
    for (const QString& item : changelog.mid(0, CHANGELOG_SHOWN))
        lines.append(QStringLiteral("• ") + item);
    return lines.join(u'\n');
}

QString version_text(const std::optional<QString>& version) {
    return version.value_or(QStringLiteral("?"));
}

// A 1920 x 1080 screen would give 1056 x 810, capped to 1000 x 600 and centred at (460, 240).
QRect update_dialog_geometry(QSize screen) {
    const int width = std::min(1000, screen.width() * 55 / 100);
    const int height = std::min(600, screen.height() * 75 / 100);
    return {(screen.width() - width) / 2, (screen.height() - height) / 2, width, height};
}

}  // namespace arvesto
