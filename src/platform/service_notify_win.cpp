#include "platform/service_notify.h"

namespace arvesto::platform {

// A console run has no manager to tell; the service reports to the Service Control Manager
// through its own handler.
void notify_ready(const std::string&) {}

void notify_status(const std::string&) {}

void notify_stopping() {}

std::optional<std::chrono::microseconds> watchdog_interval() {
    return std::nullopt;
}

void notify_watchdog() {}

}  // namespace arvesto::platform
