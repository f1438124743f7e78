#pragma once

// A request from outside for the next sync cycle at once (POSIX: SIGHUP, which a service
// manager's reload sends). A Windows console has no such request.

#include <functional>
#include <memory>

namespace arvesto::platform {

// While a watch exists, each request calls `on_request` on a thread of the watch's own
// instead of ending the process. At most one watch exists at a time; when it cannot be set
// up, requests keep their usual effect.
class CycleRequestWatch {
public:
    explicit CycleRequestWatch(std::function<void()> on_request);
    ~CycleRequestWatch();

    CycleRequestWatch(const CycleRequestWatch&) = delete;
    CycleRequestWatch& operator=(const CycleRequestWatch&) = delete;

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace arvesto::platform
