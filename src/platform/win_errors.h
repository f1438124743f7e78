#pragma once

// What the Win32 implementations of the platform layer share: the system's texts in UTF-8 and
// the file-system failure of an error code. Included by *_win.cpp files only.

#include "platform/file_ops.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace arvesto::platform {

std::string utf8_from_wide(std::wstring_view text);
// The system's text for the code on one line, without the trailing full stop.
std::string system_message(DWORD code);
FsError error_for(DWORD code, const NativePath& path);
FsError last_error_for(const NativePath& path);

}  // namespace arvesto::platform
