#include "platform/process_setup.h"

namespace arvesto::platform {

// Thread-local storage on POSIX systems releases in order: nothing to set up.
void prepare_process() {}

}  // namespace arvesto::platform
