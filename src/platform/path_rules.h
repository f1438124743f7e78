#pragma once

// Pure path rules, standard C++ only, so that both platform sides can use them.

#include <string>
#include <string_view>
#include <vector>

namespace arvesto::platform {

// Windows join: one backslash between the parts, none when the first already ends in
// "\" or "/" or is a bare drive such as "Z:", the second part alone after an empty first.
std::u16string join_windows_rule(std::u16string_view first, std::u16string_view second);
// POSIX join: one "/" between the parts, none when the first already ends in "/",
// the second part alone after an empty first.
std::u16string join_posix_rule(std::u16string_view first, std::u16string_view second);
// The rule of the platform this program runs on.
std::u16string join_native_rule(std::u16string_view first, std::u16string_view second);

// The folder names of a relative path in which "\" and "/" both separate folders;
// empty components are dropped.
std::vector<std::u16string> split_folders(std::u16string_view path);

}  // namespace arvesto::platform
