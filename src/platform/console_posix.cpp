#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace arvesto::platform {
namespace {

constexpr char STOP_REQUESTED = 1;
constexpr char WATCH_ENDING = 0;
constexpr int WATCHED_SIGNALS[] = {SIGINT, SIGTERM};

// The write end of the watch's pipe, read by the signal handler.
volatile std::sig_atomic_t signal_pipe = -1;

void set_default_handling() {
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    for (const int signo : WATCHED_SIGNALS) sigaction(signo, &usual, nullptr);
}

// Async-signal-safe only: give the signals back their usual effect and wake the watch.
extern "C" void on_stop_signal(int) {
    const int saved_errno = errno;
    set_default_handling();
    const char byte = STOP_REQUESTED;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe, &byte, 1);
    errno = saved_errno;
}

}  // namespace

bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

// A POSIX terminal takes the program's UTF-8 and escape sequences as they are.
struct ConsoleOutput::State {};

ConsoleOutput::ConsoleOutput() = default;
ConsoleOutput::~ConsoleOutput() = default;

struct StopRequestWatch::State {
    int read_end = -1;
    int write_end = -1;
    struct sigaction previous[std::size(WATCHED_SIGNALS)]{};
    std::thread watcher;
};

StopRequestWatch::StopRequestWatch(std::function<void()> on_request)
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
            char byte = WATCH_ENDING;
            ssize_t got = 0;
            while ((got = ::read(read_end, &byte, 1)) < 0 && errno == EINTR) {}
            if (got == 1 && byte == STOP_REQUESTED) callback();
        });
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        state.reset();
        return;
    }
    signal_pipe = ends[1];
    struct sigaction handler {};
    handler.sa_handler = on_stop_signal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;  // the copies under way must not see EINTR
    for (std::size_t i = 0; i < std::size(WATCHED_SIGNALS); ++i)
        sigaction(WATCHED_SIGNALS[i], &handler, &state->previous[i]);
}

StopRequestWatch::~StopRequestWatch() {
    if (!state) return;
    for (std::size_t i = 0; i < std::size(WATCHED_SIGNALS); ++i)
        sigaction(WATCHED_SIGNALS[i], &state->previous[i], nullptr);
    const char byte = WATCH_ENDING;
    [[maybe_unused]] const ssize_t written = ::write(state->write_end, &byte, 1);
    state->watcher.join();
    signal_pipe = -1;
    ::close(state->read_end);
    ::close(state->write_end);
}

}  // namespace arvesto::platform
