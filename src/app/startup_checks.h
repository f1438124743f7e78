#pragma once

namespace arvesto {

class ArvestoApp;

// What the program checks once, about a second after the event loop has started.
void run_startup_checks(ArvestoApp& app);

}  // namespace arvesto
