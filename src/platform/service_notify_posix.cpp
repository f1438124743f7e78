#include "platform/service_notify.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

namespace arvesto::platform {
namespace {

// A notification is one line per field: a line break in the status would start another field.
std::string status_field(const std::string& status) {
    std::string line = status;
    std::replace(line.begin(), line.end(), '\n', ' ');
    return "STATUS=" + line;
}

void send(const std::string& fields) {
    // Where nobody listens, sd_notify returns 0 and sends nothing; a failure changes nothing
    // for the program.
    sd_notify(0, fields.c_str());
}

}  // namespace

void notify_ready(const std::string& status) {
    send("READY=1\n" + status_field(status));
}

void notify_status(const std::string& status) {
    send(status_field(status));
}

void notify_stopping() {
    send("STOPPING=1");
}

std::optional<std::chrono::microseconds> watchdog_interval() {
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return std::nullopt;
    return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(usec));
}

void notify_watchdog() {
    send("WATCHDOG=1");
}

}  // namespace arvesto::platform
