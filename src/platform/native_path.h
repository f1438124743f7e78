#pragma once

#include <QString>

#include <filesystem>

namespace arvesto {

// Conversions between Qt texts and the file-system paths of the platform layer.
std::filesystem::path to_native(const QString& path);
QString from_native(const std::filesystem::path& path);

}  // namespace arvesto
