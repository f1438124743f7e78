#include "platform/console.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <io.h>
#include <mutex>
#include <stdio.h>
#include <system_error>
#include <thread>

namespace arvesto::platform {
namespace {

// The system ends the process by itself a few seconds after an end notice; the watch waits
// no longer than this for the run to finish.
constexpr auto END_NOTICE_WAIT = std::chrono::seconds(30);
const wchar_t END_NOTICE_CLASS[] = L"ArvestoEndNotice";

// The watch that exists: its callback, whether its one request has come, and whether it has
// ended. Guarded by watch_guard; the system's handler threads and the notice window's thread
// read them.
std::mutex watch_guard;
std::condition_variable watch_changed;
std::function<void()>* stop_callback = nullptr;
bool request_taken = false;
bool watch_ended = true;

// The first request calls the callback, under the guard so that the watch cannot end
// meanwhile; true when this was it.
bool take_request() {
    std::lock_guard lock(watch_guard);
    if (request_taken || stop_callback == nullptr) return false;
    request_taken = true;
    (*stop_callback)();
    return true;
}

// After an end notice: asks the run to stop and holds the process until the watch ends.
void stop_before_the_end() {
    take_request();
    std::unique_lock lock(watch_guard);
    watch_changed.wait_for(lock, END_NOTICE_WAIT, [] { return watch_ended; });
}

// Runs on a thread that the system creates for each console event.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            // The second request ends the process: the usual handling.
            return take_request() ? TRUE : FALSE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            stop_before_the_end();
            return TRUE;
        default:
            return FALSE;
    }
}

// A program that loads the window libraries, as Qt does, hears of a log-off or shutdown
// through its top-level windows rather than the console: a hidden one listens for it.
LRESULT CALLBACK on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wparam) stop_before_the_end();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

HWND create_notice_window() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = on_window_message;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = END_NOTICE_CLASS;
    RegisterClassW(&window_class);  // fails harmlessly when a former watch registered it
    return CreateWindowExW(0, END_NOTICE_CLASS, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           window_class.hInstance, nullptr);
}

}  // namespace

bool stderr_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

struct ConsoleOutput::State {
    UINT code_page = 0;  // 0: no console
    HANDLE streams[2] = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    DWORD modes[2] = {};
    bool is_console[2] = {};
};

ConsoleOutput::ConsoleOutput() : state(std::make_unique<State>()) {
    state->code_page = GetConsoleOutputCP();
    if (state->code_page != 0) SetConsoleOutputCP(CP_UTF8);
    for (std::size_t i = 0; i < std::size(state->streams); ++i) {
        state->is_console[i] = GetConsoleMode(state->streams[i], &state->modes[i]) != 0;
        if (state->is_console[i])
            SetConsoleMode(state->streams[i], state->modes[i] | ENABLE_PROCESSED_OUTPUT |
                                                  ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

ConsoleOutput::~ConsoleOutput() {
    for (std::size_t i = 0; i < std::size(state->streams); ++i) {
        if (state->is_console[i]) SetConsoleMode(state->streams[i], state->modes[i]);
    }
    if (state->code_page != 0) SetConsoleOutputCP(state->code_page);
}

struct StopRequestWatch::State {
    std::function<void()> on_request;
    std::thread notice_thread;
    HWND notice_window = nullptr;  // written by the notice thread before it signals `ready`
};

StopRequestWatch::StopRequestWatch(std::function<void()> on_request)
    : state(std::make_unique<State>()) {
    state->on_request = std::move(on_request);
    {
        std::lock_guard lock(watch_guard);
        stop_callback = &state->on_request;
        request_taken = false;
        watch_ended = false;
    }
    if (!SetConsoleCtrlHandler(on_console_event, TRUE)) {
        std::lock_guard lock(watch_guard);
        stop_callback = nullptr;
        watch_ended = true;
        state.reset();
        return;
    }
    // The window belongs to the thread that pumps its messages.
    std::promise<HWND> made;
    std::future<HWND> window = made.get_future();
    try {
        state->notice_thread = std::thread([&made] {
            const HWND created = create_notice_window();
            made.set_value(created);
            if (created == nullptr) return;
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        });
        state->notice_window = window.get();
    } catch (const std::system_error&) {
        // The console's events are still heard; only the window's notice is missing.
    }
}

StopRequestWatch::~StopRequestWatch() {
    if (!state) return;
    SetConsoleCtrlHandler(on_console_event, FALSE);
    {
        std::lock_guard lock(watch_guard);
        stop_callback = nullptr;
        watch_ended = true;
    }
    watch_changed.notify_all();
    if (state->notice_window != nullptr) PostMessageW(state->notice_window, WM_CLOSE, 0, 0);
    if (state->notice_thread.joinable()) state->notice_thread.join();
}

}  // namespace arvesto::platform
