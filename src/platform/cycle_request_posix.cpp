#include "platform/cycle_request.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace arvesto::platform {
namespace {

constexpr char CYCLE_REQUESTED = 1;
constexpr char WATCH_ENDING = 0;

// The write end of the watch's pipe, read by the signal handler.
volatile std::sig_atomic_t request_pipe = -1;

// Async-signal-safe only: wake the watch.
extern "C" void on_hangup(int) {
    const int saved_errno = errno;
    const char byte = CYCLE_REQUESTED;
    [[maybe_unused]] const ssize_t written = ::write(request_pipe, &byte, 1);
    errno = saved_errno;
}

}  // namespace

struct CycleRequestWatch::State {
    int read_end = -1;
    int write_end = -1;
    struct sigaction previous {};
    std::thread watcher;
};

CycleRequestWatch::CycleRequestWatch(std::function<void()> on_request)
    : state(std::make_unique<State>()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        state.reset();
        return;
    }
    state->read_end = ends[0];
    state->write_end = ends[1];
    try {
        state->watcher = std::thread([read_end = ends[0], callback = std::move(on_request)] {
            for (;;) {
                char byte = WATCH_ENDING;
                const ssize_t got = ::read(read_end, &byte, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got != 1 || byte != CYCLE_REQUESTED) return;
                callback();
            }
        });
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        state.reset();
        return;
    }
    request_pipe = ends[1];
    struct sigaction handler {};
    handler.sa_handler = on_hangup;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;  // the copies under way must not see EINTR
    sigaction(SIGHUP, &handler, &state->previous);
}

CycleRequestWatch::~CycleRequestWatch() {
    if (!state) return;
    sigaction(SIGHUP, &state->previous, nullptr);
    const char byte = WATCH_ENDING;
    [[maybe_unused]] const ssize_t written = ::write(state->write_end, &byte, 1);
    state->watcher.join();
    request_pipe = -1;
    ::close(state->read_end);
    ::close(state->write_end);
}

}  // namespace arvesto::platform
