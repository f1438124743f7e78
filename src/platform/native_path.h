#pragma once

#include <QString>

#include <filesystem>

namespace arvesto {

// Conversions between Qt texts and the file-system paths of the platform layer, lossless both
// ways for every path the system lists: on POSIX a byte that is no UTF-8 is carried as the
// lone surrogate U+DC00 plus the byte (shown as U+FFFD in the log), so a name comes back as
// its own bytes.
std::filesystem::path to_native(const QString& path);
QString from_native(const std::filesystem::path& path);

}  // namespace arvesto
