/*
 * Builds the local time from the calendar fields Windows reports, so it moves in whole
 * milliseconds although its type counts microseconds.
 */
#include "platform/local_clock.h"

#include <windows.h>

namespace arvesto::platform {

std::chrono::local_time<std::chrono::microseconds> local_clock_now() {
    using namespace std::chrono;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const local_days day{year{now.wYear} / static_cast<unsigned>(now.wMonth) /
                         static_cast<unsigned>(now.wDay)};
    return day + hours{now.wHour} + minutes{now.wMinute} + seconds{now.wSecond} +
           milliseconds{now.wMilliseconds};
}

}  // namespace arvesto::platform
