#include "cli/watchdog_pinger.h"

#include "platform/service_notify.h"

#include <optional>
#include <system_error>

namespace arvesto::cli {

WatchdogPinger::WatchdogPinger() {
    const std::optional<std::chrono::microseconds> interval = platform::watchdog_interval();
    if (!interval) return;
    platform::notify_watchdog();
    try {
        pinger = std::thread([this, every = *interval / 2] { ping_until_ended(every); });
    } catch (const std::system_error&) {
        // Without the thread the manager stops hearing from the program and restarts it,
        // which is what it would do with a program that cannot make threads.
    }
}

WatchdogPinger::~WatchdogPinger() {
    {
        std::lock_guard lock(guard);
        ending = true;
    }
    changed.notify_all();
    if (pinger.joinable()) pinger.join();
}

void WatchdogPinger::ping_until_ended(std::chrono::microseconds every) {
    std::unique_lock lock(guard);
    while (!changed.wait_for(lock, every, [this] { return ending; })) platform::notify_watchdog();
}

}  // namespace arvesto::cli
