#pragma once

#include "platform/file_ops.h"

#include <QString>

namespace arvesto {

// The one-line description of a file-system failure, as the logs show it:
// "[Errno 2] No such file or directory: '/x/y'" on POSIX, "[WinError 5] Access is denied:
// 'Z:\x'" on Windows. The part after the message is left out when no path is known. Line
// breaks in the message or path never break the line.
QString describe(const platform::FsError& error);

}  // namespace arvesto
