#pragma once

// The POSIX way of turning signals into calls on a thread: the handler only writes a byte to a
// pipe (all a handler may safely do), and a thread of the watch's own reads it and calls back.

#include <functional>
#include <initializer_list>
#include <memory>

namespace arvesto::platform {

class SignalPipeWatch {
public:
    enum class Repeat {
        // The first signal calls back once and gives the signals their usual effect back,
        // so a second one acts as if no watch existed.
        once,
        // Every signal calls back; the signals keep being caught while the watch exists.
        every,
    };

    // When the pipe or the thread cannot be made, the signals keep their usual effect.
    SignalPipeWatch(std::initializer_list<int> signals, Repeat repeat,
                    std::function<void()> on_signal);
    ~SignalPipeWatch();

    SignalPipeWatch(const SignalPipeWatch&) = delete;
    SignalPipeWatch& operator=(const SignalPipeWatch&) = delete;

private:
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace arvesto::platform
