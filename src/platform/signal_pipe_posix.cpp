#include "platform/signal_pipe_posix.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace arvesto::platform {
namespace {

constexpr char SIGNALLED = 1;
constexpr char WATCH_ENDING = 0;
constexpr int NO_PIPE = -1;
// The standard signals, each a bit of a set that fits a sig_atomic_t.
constexpr int SIGNAL_LIMIT = 31;

// What the handler reads, per signal: the write end of its watch's pipe, and for a watch that
// acts once, the other signals of that watch (as a bit set) to give back their usual effect.
volatile std::sig_atomic_t pipe_of_signal[SIGNAL_LIMIT] = {};
volatile std::sig_atomic_t reset_on_signal[SIGNAL_LIMIT] = {};

void set_default_handling(std::sig_atomic_t signal_set) {
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    for (int signo = 1; signo < SIGNAL_LIMIT; ++signo) {
        if ((signal_set & (std::sig_atomic_t{1} << signo)) != 0) sigaction(signo, &usual, nullptr);
    }
}

// Async-signal-safe only.
extern "C" void on_watched_signal(int signo) {
    const int saved_errno = errno;
    if (reset_on_signal[signo] != 0) set_default_handling(reset_on_signal[signo]);
    const char byte = SIGNALLED;
    [[maybe_unused]] const ssize_t written = ::write(pipe_of_signal[signo], &byte, 1);
    errno = saved_errno;
}

}  // namespace

struct SignalPipeWatch::State {
    int read_end = NO_PIPE;
    int write_end = NO_PIPE;
    std::vector<int> signals;
    std::vector<struct sigaction> previous;
    std::thread watcher;
};

SignalPipeWatch::SignalPipeWatch(std::initializer_list<int> signals, Repeat repeat,
                                 std::function<void()> on_signal)
    : state(std::make_unique<State>()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        state.reset();
        return;
    }
    state->read_end = ends[0];
    state->write_end = ends[1];
    try {
        state->watcher = std::thread([read_end = ends[0], repeat, callback = std::move(on_signal)] {
            for (;;) {
                char byte = WATCH_ENDING;
                const ssize_t got = ::read(read_end, &byte, 1);
                if (got < 0 && errno == EINTR) continue;
                if (got != 1 || byte != SIGNALLED) return;
                callback();
                if (repeat == Repeat::once) return;
            }
        });
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        state.reset();
        return;
    }
    std::sig_atomic_t signal_set = 0;
    for (const int signo : signals) signal_set |= std::sig_atomic_t{1} << signo;
    state->signals.assign(signals);
    state->previous.resize(state->signals.size());
    struct sigaction handler {};
    handler.sa_handler = on_watched_signal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;  // the copies under way must not see EINTR
    for (std::size_t i = 0; i < state->signals.size(); ++i) {
        const int signo = state->signals[i];
        pipe_of_signal[signo] = ends[1];
        reset_on_signal[signo] = repeat == Repeat::once ? signal_set : 0;
        sigaction(signo, &handler, &state->previous[i]);
    }
}

SignalPipeWatch::~SignalPipeWatch() {
    if (!state) return;
    for (std::size_t i = 0; i < state->signals.size(); ++i) {
        sigaction(state->signals[i], &state->previous[i], nullptr);
        pipe_of_signal[state->signals[i]] = NO_PIPE;
    }
    const char byte = WATCH_ENDING;
    [[maybe_unused]] const ssize_t written = ::write(state->write_end, &byte, 1);
    state->watcher.join();
    ::close(state->read_end);
    ::close(state->write_end);
}

}  // namespace arvesto::platform
