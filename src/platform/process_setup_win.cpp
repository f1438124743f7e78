#include "platform/process_setup.h"

#include <cstdlib>

namespace arvesto::platform {

void prepare_process() {
    // _putenv_s changes the C runtime's environment, which Qt reads, and the process's, which
    // a program started from here inherits.
    const char* set = std::getenv("QT_ENABLE_REGEXP_JIT");
    if (set == nullptr || *set == '\0') _putenv_s("QT_ENABLE_REGEXP_JIT", "0");
}

}  // namespace arvesto::platform
