#include "platform/cycle_request.h"

#include "platform/signal_pipe_posix.h"

#include <csignal>

namespace arvesto::platform {

struct CycleRequestWatch::State {
    explicit State(std::function<void()> on_request)
        : watch({SIGHUP}, SignalPipeWatch::Repeat::every, std::move(on_request)) {}

    SignalPipeWatch watch;
};

CycleRequestWatch::CycleRequestWatch(std::function<void()> on_request)
    : state(std::make_unique<State>(std::move(on_request))) {}

CycleRequestWatch::~CycleRequestWatch() = default;

}  // namespace arvesto::platform
