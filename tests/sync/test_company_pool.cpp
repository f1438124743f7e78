#include "sync/company_pool.h"

#include <QtTest>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace arvesto;

// A stop ends the run's wait for a company, whatever holds the company back; a company begun
// is always waited for.
class TestCompanyPool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stop_ends_the_wait_for_a_company_held_back() {
        std::atomic<bool> running{true};
        std::atomic<int> worked{0};
        // Company 1 waits for itself: it can never begin.
        CompanyPool pool(
            {{}, {1}, {}}, 2, 8, running,
            [&](CompanyPool&, std::size_t) {
                ++worked;
                return false;
            },
            [](std::size_t) {});
        QVERIFY(pool.wait_for(0));
        std::thread stop([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            running = false;
        });
        QVERIFY(!pool.wait_for(1));
        stop.join();
        QCOMPARE(worked.load(), 1);
    }

    void stop_waits_for_a_company_begun() {
        std::atomic<bool> running{true};
        std::atomic<bool> begun{false};
        std::atomic<bool> finished{false};
        CompanyPool pool(
            {{}, {}}, 2, 8, running,
            [&](CompanyPool&, std::size_t company) {
                if (company == 0) {
                    begun = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    finished = true;
                }
                return false;
            },
            [](std::size_t) {});
        while (!begun.load()) {
            std::this_thread::yield();
        }
        running = false;
        QVERIFY(pool.wait_for(0));
        QVERIFY(finished.load());
    }

    // What a company's work left pending is finished before a company after it begins, before
    // the run sees it finished, and for every company begun by the time the pool ends.
    void pending_work_finished_before_it_counts() {
        std::atomic<bool> running{true};
        constexpr std::size_t count = 12;
        std::vector<std::vector<std::size_t>> after(count);
        for (std::size_t i = 2; i < count; i += 2) {
            after[i] = {i - 2};
        }
        std::array<std::atomic<bool>, count> begun{};
        std::array<std::atomic<bool>, count> finished{};
        std::atomic<bool> early{false};
        {
            CompanyPool pool(
                after, 3, 8, running,
                [&](CompanyPool&, std::size_t company) {
                    begun[company] = true;
                    for (const std::size_t earlier : after[company]) {
                        if (!finished[earlier].load()) early = true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return false;
                },
                [&](std::size_t company) { finished[company] = true; });
            for (std::size_t i = 0; i < count / 2; ++i) {
                QVERIFY(pool.wait_for(i));
                QVERIFY(finished[i].load());
            }
            running = false;
        }
        QVERIFY(!early.load());
        for (std::size_t i = 0; i < count; ++i) {
            QCOMPARE(finished[i].load(), begun[i].load());
        }
    }
};

QTEST_GUILESS_MAIN(TestCompanyPool)
#include "test_company_pool.moc"
