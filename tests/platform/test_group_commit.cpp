#include "platform/group_commit.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using arvesto::platform::GroupCommit;

namespace {

// A flush that the test lets finish, one at a time, with the outcome it chooses.
class HeldFlush {
public:
    int flush(int descriptor) {
        std::unique_lock lock(mutex);
        const std::size_t number = descriptors.size();
        descriptors.push_back(descriptor);
        changed.notify_all();
        changed.wait(lock, [&] { return finishing || codes.size() > number; });
        return number < codes.size() ? codes[number] : 0;
    }
    // Whether `count` flushes have begun (a hang guard: false after a long wait).
    bool await_begun(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return descriptors.size() >= count; });
    }
    // The next flush not yet let go ends with `code`.
    void release(int code) {
        const std::lock_guard lock(mutex);
        codes.push_back(code);
        changed.notify_all();
    }
    // Every flush not yet let go ends well, at once.
    void finish() {
        const std::lock_guard lock(mutex);
        finishing = true;
        changed.notify_all();
    }
    std::vector<int> begun() {
        const std::lock_guard lock(mutex);
        return descriptors;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> descriptors;  // given to each flush, in the order they began
    std::vector<int> codes;
    bool finishing = false;
};

// The waits of a script, ended and joined however the script ends.
struct Waits {
    HeldFlush& held;
    std::map<QChar, std::thread> threads;
    ~Waits() { join(); }
    void join() {
        held.finish();
        for (auto& [name, thread] : threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }
};

}  // namespace

class GroupCommitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A script of steps, run in order by the test's thread:
    //   +X@n  writer X's writes are done (arrive), its descriptor opened as n (and numbered n)
    //   wX    a thread of its own waits for X's flush
    //   bN    the Nth flush has begun
    //   rC    the oldest flush still running ends with code C
    // then every flush still to come succeeds and the waits are joined.
    void interleavings_data() {
        QTest::addColumn<int>("at_once");  // flushes that may run together
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("outcomes");     // what each writer's wait answered
        QTest::addColumn<QString>("descriptors");  // given to each flush, in order

        const auto row = [](const char* name, int at_once, const char* script, const char* outcomes,
                            const char* descriptors) {
            QTest::newRow(name) << at_once << QString::fromLatin1(script)
                                << QString::fromLatin1(outcomes)
                                << QString::fromLatin1(descriptors);
        };
        row("one writer", 1, "+A@1 wA b1 r0", "A=0", "1");
        row("writers done together share one flush", 1, "+A@1 +B@2 +C@3 wA wB wC b1 r0",
            "A=0 B=0 C=0", "1");
        row("a failing flush reaches all it served", 1, "+A@1 +B@2 +C@3 wC wA wB b1 r5",
            "A=5 B=5 C=5", "1");
        row("done during a flush: served by the next one", 1, "+A@1 wA b1 +B@2 +C@3 wB wC r0 b2 r5",
            "A=0 B=5 C=5", "1,2");
        row("an error of the flush in flight stays with it", 1, "+A@1 wA b1 +B@2 wB r5 b2 r0",
            "A=5 B=0", "1,2");
        row("done before a flush another writer began: served by it", 1, "+A@1 +B@2 wB b1 r5 wA",
            "A=5 B=5", "1");
        row("done after a flush ended: a new one", 1, "+A@1 wA b1 r0 +B@2 wB b2 r5", "A=0 B=5",
            "1,2");
        row("three generations", 1, "+A@1 wA b1 +B@2 wB r0 b2 +C@3 wC r5 b3 r0", "A=0 B=5 C=0",
            "1,2,3");
        row("the descriptor opened first flushes", 1, "+A@7 +B@3 +C@9 wA wB wC b1 r0",
            "A=0 B=0 C=0", "3");
        row("opened first, done later", 1, "+A@5 wA b1 +B@9 +C@2 wB wC r0 b2 r0", "A=0 B=0 C=0",
            "5,2");
        row("two at once: done during a flush, one more begins", 2, "+A@1 wA b1 +B@2 wB b2 r0 r5",
            "A=0 B=5", "1,2");
        row("two at once: a writer whose flush runs begins none", 2, "+A@1 +B@2 wA wB b1 r0",
            "A=0 B=0", "1");
        row("two at once: the third waits for a slot", 2,
            "+A@1 wA b1 +B@2 wB b2 +C@3 +D@4 wC wD r5 b3 r0 r7", "A=5 B=0 C=7 D=7", "1,2,3");
    }

    void interleavings() {
        QFETCH(int, at_once);
        QFETCH(QString, script);
        QFETCH(QString, outcomes);
        QFETCH(QString, descriptors);

        HeldFlush held;
        GroupCommit commit([&held](int descriptor) { return held.flush(descriptor); }, at_once);
        std::map<QChar, GroupCommit::Writer> writers;
        std::map<QChar, int> answered;
        std::mutex answers;
        Waits waits{held, {}};

        for (const QString& step : script.split(u' ')) {
            const QChar kind = step.at(0);
            if (kind == u'+') {
                GroupCommit::Writer& writer = writers[step.at(1)];
                writer.descriptor = step.mid(3).toInt();
                writer.opened = static_cast<std::uint64_t>(writer.descriptor);
                commit.arrive(writer);
            } else if (kind == u'w') {
                const QChar name = step.at(1);
                GroupCommit::Writer& writer = writers.at(name);
                waits.threads.emplace(name, std::thread([&, name, &writer = writer] {
                                          const int code = commit.wait(writer);
                                          const std::lock_guard lock(answers);
                                          answered[name] = code;
                                      }));
            } else if (kind == u'b') {
                QVERIFY2(held.await_begun(step.mid(1).toUInt()), qPrintable(step));
            } else {
                held.release(step.mid(1).toInt());
            }
        }
        waits.join();

        QStringList got;
        for (const auto& [name, code] : answered) {
            got << QStringLiteral("%1=%2").arg(name).arg(code);
        }
        QCOMPARE(got.join(u' '), outcomes);
        QStringList flushed;
        for (const int descriptor : held.begun()) {
            flushed << QString::number(descriptor);
        }
        QCOMPARE(flushed.join(u','), descriptors);
    }

    // Many writers at once: each is answered by a flush that began after its writes were done
    // (the flushes answer their own number).
    void concurrent_writers() {
        std::atomic<int> begun{0};
        GroupCommit commit(
            [&begun](int) {
                const int number = ++begun;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                return number;
            },
            4);
        constexpr int threads = 8;
        constexpr int rounds = 200;
        std::atomic<int> early{0};
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&, t] {
                for (int round = 0; round < rounds; ++round) {
                    GroupCommit::Writer writer;
                    writer.descriptor = t;
                    writer.opened = static_cast<std::uint64_t>(round * threads + t);
                    const int before = begun.load();
                    commit.arrive(writer);
                    if (commit.wait(writer) <= before) ++early;
                }
            });
        }
        for (std::thread& writer : writers) {
            writer.join();
        }
        QCOMPARE(early.load(), 0);
    }
};

QTEST_GUILESS_MAIN(GroupCommitTest)
#include "test_group_commit.moc"
