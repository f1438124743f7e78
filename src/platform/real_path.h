#pragma once

#include <filesystem>

namespace arvesto::platform {

// The path that `path` leads to: every link (symbolic link, junction) on the way down to its
// deepest part that exists resolved, the rest as written; `path` itself, made absolute, when
// that cannot be told. Two paths that lead to one folder give the same answer.
std::filesystem::path real_path(const std::filesystem::path& path);

}  // namespace arvesto::platform
