#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace arvesto::cli {

// Tells a service manager that watches the program that it is alive, at half the interval
// the manager asked for, from a thread of its own for as long as the pinger exists. Nothing
// when no manager watches.
class WatchdogPinger {
public:
    WatchdogPinger();
    ~WatchdogPinger();

    WatchdogPinger(const WatchdogPinger&) = delete;
    WatchdogPinger& operator=(const WatchdogPinger&) = delete;

private:
    void ping_until_ended(std::chrono::microseconds every);

    std::mutex guard;
    std::condition_variable changed;
    bool ending = false;  // guarded by guard
    std::thread pinger;
};

}  // namespace arvesto::cli
