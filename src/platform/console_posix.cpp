#include "platform/console.h"

#include "platform/signal_pipe_posix.h"

#include <csignal>
#include <unistd.h>

namespace arvesto::platform {

bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

// A POSIX terminal takes the program's UTF-8 and escape sequences as they are.
struct ConsoleOutput::State {};

ConsoleOutput::ConsoleOutput() = default;
ConsoleOutput::~ConsoleOutput() = default;

struct StopRequestWatch::State {
    explicit State(std::function<void()> on_request)
        : watch({SIGINT, SIGTERM}, SignalPipeWatch::Repeat::once, std::move(on_request)) {}

    SignalPipeWatch watch;
};

StopRequestWatch::StopRequestWatch(std::function<void()> on_request)
    : state(std::make_unique<State>(std::move(on_request))) {}

StopRequestWatch::~StopRequestWatch() = default;

}  // namespace arvesto::platform
