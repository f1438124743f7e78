#pragma once

// The console side of the command line: whether standard error is a terminal, and the
// requests to end the process (POSIX: SIGINT and SIGTERM; Windows: Ctrl+C and Ctrl+Break).

#include <functional>
#include <memory>

namespace arvesto::platform {

// True when standard error is a terminal (a console on Windows).
bool stderr_is_terminal();

// While a watch exists, the first request to end the process does not end it: the watch
// calls `on_request` once, on a thread of its own, and restores the usual handling, so a
// second request ends the process at once. When the watch cannot be set up, requests keep
// their usual effect. At most one watch exists at a time.
class StopRequestWatch {
public:
    explicit StopRequestWatch(std::function<void()> on_request);
    ~StopRequestWatch();

    StopRequestWatch(const StopRequestWatch&) = delete;
    StopRequestWatch& operator=(const StopRequestWatch&) = delete;

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace arvesto::platform
