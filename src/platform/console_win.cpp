#include "platform/console.h"

#include <windows.h>

#include <atomic>
#include <io.h>
#include <stdio.h>

namespace arvesto::platform {
namespace {

// The callback of the watch that exists, and whether its one request has come.
std::function<void()>* stop_callback = nullptr;
std::atomic<bool> request_taken{false};

// Runs on a thread that the system creates for each console event.
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (request_taken.exchange(true)) return FALSE;  // the second request ends the process
    (*stop_callback)();
    return TRUE;
}

}  // namespace

bool stderr_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

struct StopRequestWatch::State {
    std::function<void()> on_request;
};

StopRequestWatch::StopRequestWatch(std::function<void()> on_request)
    : state(std::make_unique<State>()) {
    state->on_request = std::move(on_request);
    stop_callback = &state->on_request;
    request_taken = false;
    if (!SetConsoleCtrlHandler(on_console_event, TRUE)) {
        stop_callback = nullptr;
        state.reset();
    }
}

StopRequestWatch::~StopRequestWatch() {
    if (!state) return;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    stop_callback = nullptr;
}

}  // namespace arvesto::platform
