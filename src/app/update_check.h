#pragma once

#include "app/update_dialog.h"
#include "update/update_checker.h"

#include <QUrl>

namespace arvesto {

class ArvestoApp;

// Where the start-up check asks and whom it trusts: the vendor's endpoint and the system's
// roots, unless a test names its own server.
struct UpdateCheckSetup {
    QUrl endpoint = version_check_url();
    ServerTrust trust;
    UpdateDialogSetup dialog;
};

// Asks the endpoint once (the window keeps painting meanwhile) and, for a newer version, opens
// the update dialog over the window and waits for it. A forced update that was not installed
// ends the program. Failures print their one line and change nothing.
void run_update_check(ArvestoApp& app, const UpdateCheckSetup& setup);

// The start-up check with the vendor's setup, or nothing at all when the run's environment
// switches it off (update_check_wanted).
void run_update_check(ArvestoApp& app);

}  // namespace arvesto
