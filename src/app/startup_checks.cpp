/*
 * Hands the application to the update check, the single check run here.
 */
#include "app/startup_checks.h"

#include "app/update_check.h"

namespace arvesto {

void run_startup_checks(ArvestoApp& app) {
    run_update_check(app);
}

}  // namespace arvesto
