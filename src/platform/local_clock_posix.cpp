#include "platform/local_clock.h"

#include <atomic>
#include <ctime>

namespace arvesto::platform {

namespace {

// The minute in which the time zone was last read. localtime_r keeps the zone it read first,
// where localtime (and tzset) look at the zone's file at every call.
std::atomic<std::time_t> zone_read_minute{-1};

}  // namespace

std::chrono::local_time<std::chrono::microseconds> local_clock_now() {
    using namespace std::chrono;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::time_t minute = now.tv_sec / 60;
    if (zone_read_minute.load(std::memory_order_relaxed) != minute &&
        zone_read_minute.exchange(minute, std::memory_order_relaxed) != minute) {
        tzset();
    }
    struct tm fields {};
    localtime_r(&now.tv_sec, &fields);
    const local_days day{year{fields.tm_year + 1900} / (fields.tm_mon + 1) / fields.tm_mday};
    return day + hours{fields.tm_hour} + minutes{fields.tm_min} + seconds{fields.tm_sec} +
           duration_cast<microseconds>(nanoseconds{now.tv_nsec});
}

}  // namespace arvesto::platform
