/*
 * Joins and splits paths purely as text, without asking the file system or resolving "." and "..".
 * Both join rules are compiled on every platform, and join_native_rule() picks one at compile
 * time.
 */
#include "platform/path_rules.h"

namespace arvesto::platform {
namespace {

bool is_bare_drive(std::u16string_view path) {
    if (path.size() != 2 || path[1] != u':') return false;
    const char16_t letter = path[0];
    return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

}  // namespace

std::u16string join_windows_rule(std::u16string_view first, std::u16string_view second) {
    // A separator after an empty first part would turn a relative path into a rooted one.
    if (first.empty()) return std::u16string(second);
    std::u16string joined(first);
    const char16_t last = first.back();
    // "Z:" and "a" give "Z:a", while "C:\data" and "logs" give "C:\data\logs". An empty second
    // part still gets the separator.
    if (last != u'\\' && last != u'/' && !is_bare_drive(first)) joined += u'\\';
    joined += second;
    return joined;
}

std::u16string join_posix_rule(std::u16string_view first, std::u16string_view second) {
    if (first.empty()) return std::u16string(second);
    std::u16string joined(first);
    if (first.back() != u'/') joined += u'/';
    joined += second;
    return joined;
}

std::u16string join_native_rule(std::u16string_view first, std::u16string_view second) {
#ifdef _WIN32
    return join_windows_rule(first, second);
#else
    return join_posix_rule(first, second);
#endif
}

std::vector<std::u16string> split_folders(std::u16string_view path) {
    std::vector<std::u16string> folders;
    std::u16string current;
    for (const char16_t c : path) {
        if (c == u'\\' || c == u'/') {
            // Skipping empty names lets leading, doubled and trailing separators vanish: "/a//b/"
            // gives "a" and "b".
            if (!current.empty()) folders.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is cleared before reuse.
            current.clear();
        } else {
            current += c;
        }
    }
    // The last name has no separator after it to store it.
    if (!current.empty()) folders.push_back(std::move(current));
    return folders;
}

}  // namespace arvesto::platform
