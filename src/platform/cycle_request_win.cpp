#include "platform/cycle_request.h"

namespace arvesto::platform {

// A console program on Windows is sent no request but the ends of Ctrl+C, Ctrl+Break and the
// console's closing, which the stop watch takes: there is nothing to watch.
struct CycleRequestWatch::State {};

CycleRequestWatch::CycleRequestWatch(std::function<void()>) {}

CycleRequestWatch::~CycleRequestWatch() = default;

}  // namespace arvesto::platform
