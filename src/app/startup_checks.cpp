#include "app/startup_checks.h"

namespace arvesto {

void run_startup_checks(ArvestoApp&) {}

}  // namespace arvesto
