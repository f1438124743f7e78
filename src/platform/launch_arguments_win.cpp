/*
 * Has Windows split the process's own command line by its quoting rules and returns what follows
 * the program's name.
 */
#include "platform/launch_arguments.h"

#include <windows.h>

#include <shellapi.h>

namespace arvesto::platform {

QStringList launch_arguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return {};
    QStringList result;
    for (int i = 1; i < count; ++i) result << QString::fromWCharArray(arguments[i]);
    // The strings share one block with the array, already copied by now.
    LocalFree(arguments);
    return result;
}

}  // namespace arvesto::platform
