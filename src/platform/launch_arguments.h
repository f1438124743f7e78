#pragma once

#include <QStringList>

namespace arvesto::platform {

// The arguments the process was started with, after the program's own name, as the system
// holds them: none of them consumed by the toolkit. Empty when they cannot be read.
QStringList launch_arguments();

}  // namespace arvesto::platform
