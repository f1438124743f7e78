#include "platform/real_path.h"

#include <system_error>

namespace arvesto::platform {

std::filesystem::path real_path(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) {
        return resolved;
    }
    resolved = std::filesystem::absolute(path, error);
    return error ? path : resolved.lexically_normal();
}

}  // namespace arvesto::platform
