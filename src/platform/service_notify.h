#pragma once

// What a long-running arvesto-sync tells the service manager that started it. POSIX: systemd's
// notification socket (sd_notify), which a run from a shell or a manager that asked for no
// notifications does not have, and then nothing is sent. Windows: nothing; the service there
// reports to the Service Control Manager itself, and a console run has no manager to tell.

#include <chrono>
#include <optional>
#include <string>

namespace arvesto::platform {

// The program is ready and does what `status` (UTF-8) says.
void notify_ready(const std::string& status);
// What the program does now, in one line of UTF-8.
void notify_status(const std::string& status);
// The program is ending.
void notify_stopping();
// How often the manager wants to hear that the program is alive, when it watches it.
std::optional<std::chrono::microseconds> watchdog_interval();
// The program is alive.
void notify_watchdog();

}  // namespace arvesto::platform
