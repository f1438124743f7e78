#pragma once

namespace arvesto {

// Starts the program's executable anew with the arguments this process was started with and
// ends this run's event loop. When the new run cannot be started, this one goes on.
void restart_application();

}  // namespace arvesto
