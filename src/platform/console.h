#pragma once

// The console side of the command line: how the console shows the output, whether standard
// error is a terminal, and the requests to end the process (POSIX: SIGINT and SIGTERM;
// Windows: Ctrl+C and Ctrl+Break, and the console's close, the log-off and the shutdown).

#include <functional>
#include <memory>

namespace arvesto::platform {

// True when standard error is a terminal (a console on Windows).
bool stderr_is_terminal();

// While it exists, the console shows the program's UTF-8 output as UTF-8 and follows the
// escape sequences of the progress line ("\r\x1b[K"); the console's own settings come back at
// its end, for the commands run after the program. POSIX terminals do both already.
class ConsoleOutput {
public:
    ConsoleOutput();
    ~ConsoleOutput();

    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

private:
    struct State;
    std::unique_ptr<State> state;
};

// While a watch exists, the first request to end the process does not end it: the watch
// calls `on_request` once, on a thread of its own, and restores the usual handling, so a
// second request ends the process at once. When the watch cannot be set up, requests keep
// their usual effect. At most one watch exists at a time.
//
// Windows ends a process whose console closes, or whose user logs off or shuts down, once
// it has been told: there the watch holds the end back until the watch itself ends (or the
// system stops waiting), so the run finishes its company under way first.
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
