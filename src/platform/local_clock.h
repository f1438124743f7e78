#pragma once

// The local wall clock, read without asking the file system each time (a log entry's time
// stamp is taken for every file copied).

#include <chrono>

namespace arvesto::platform {

// The local date and time now, without a time zone, to the microsecond. POSIX: the time zone
// is read anew at most once a minute, so a change of the system's zone shows within a minute;
// Windows: the system's local time.
std::chrono::local_time<std::chrono::microseconds> local_clock_now();

}  // namespace arvesto::platform
