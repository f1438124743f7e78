#include "platform/console.h"
#include "runner.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace arvesto::platform;
using namespace arvesto::wintest;

// The output code page is UTF-8 while the program runs and the console's own afterwards.
WIN_TEST(console_output_is_utf8_while_it_lasts) {
    if (GetConsoleOutputCP() == 0 && !AllocConsole()) {
        note("no console to test with");
        return;
    }
    REQUIRE(SetConsoleOutputCP(852));
    {
        const ConsoleOutput console;
        CHECK_EQ(static_cast<unsigned long>(GetConsoleOutputCP()),
                 static_cast<unsigned long>(CP_UTF8));
    }
    CHECK_EQ(static_cast<unsigned long>(GetConsoleOutputCP()), 852UL);
}

// A log-off or shutdown reaches a program with Qt's window libraries loaded through its windows:
// the watch's hidden window asks the run to stop once and holds the end back until the watch
// ends, so the company under way is finished first.
WIN_TEST(end_of_session_stops_the_run_before_the_process_ends) {
    std::atomic<int> requests{0};
    auto watch = std::make_unique<StopRequestWatch>([&requests] { ++requests; });
    const HWND window = FindWindowW(L"ArvestoEndNotice", nullptr);
    REQUIRE(window != nullptr);
    CHECK_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF),
             static_cast<LRESULT>(TRUE));
    CHECK_EQ(requests.load(), 0);

    std::atomic<bool> answered{false};
    std::thread session_end([window, &answered] {
        SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        answered = true;
    });
    for (int i = 0; i < 1000 && requests.load() == 0; ++i) Sleep(10);
    CHECK_EQ(requests.load(), 1);
    // The answer waits for the watch: the process would end with it.
    CHECK(!answered.load());
    watch.reset();
    session_end.join();
    CHECK(answered.load());
    CHECK_EQ(requests.load(), 1);
    CHECK(FindWindowW(L"ArvestoEndNotice", nullptr) == nullptr);
}
