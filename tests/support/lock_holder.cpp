// Takes the lock of the destination root named by its argument, says "held" on its standard
// output and keeps the lock until it is killed: a run in another process for the lock's tests.
#include "sync/destination_lock.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) return 2;
    const std::atomic<bool> go_on{true};
    const arvesto::DestinationLock::Attempt attempt =
        arvesto::DestinationLock::take(args.at(1), go_on);
    if (attempt.outcome != arvesto::DestinationLock::Outcome::taken) {
        std::puts("busy");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
