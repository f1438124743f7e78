#include "app/ui_return.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using arvesto::UiReturn;

namespace {

struct Receiver : QObject {
    QStringList results;
    UiReturn<Receiver> back{*this};
};

using Sender = UiReturn<Receiver>::Sender;

// Posts `result` from a thread of its own, which has ended on return.
void post_from_worker(const Sender& back, const QString& result, int* ran) {
    std::thread([back, result, ran] {
        back.post([result, ran](Receiver& receiver) {
            receiver.results.append(result);
            ++*ran;
        });
    }).join();
}

void run_queued_calls() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace

class TestUiReturn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Results run on the receiver's thread, in the order they were posted.
    void results_reach_the_receiver_on_its_thread() {
        Receiver receiver;
        std::atomic<QThread*> ran_on{nullptr};
        std::thread([back = receiver.back.sender(), &ran_on] {
            for (const char* result : {"first", "second", "third"}) {
                back.post([result, &ran_on](Receiver& target) {
                    ran_on = QThread::currentThread();
                    target.results.append(QString::fromLatin1(result));
                });
            }
        }).join();
        QVERIFY(receiver.results.isEmpty());
        QTRY_COMPARE(receiver.results, QStringList({"first", "second", "third"}));
        QCOMPARE(ran_on.load(), receiver.thread());
    }

    // A result already on its way when the receiver goes, and one posted after: both dropped.
    void results_after_the_receiver_dropped_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("receiver destroyed") << true;
        QTest::newRow("return cut") << false;
    }
    void results_after_the_receiver_dropped() {
        QFETCH(bool, destroyed);
        auto receiver = std::make_unique<Receiver>();
        const Sender back = receiver->back.sender();
        int ran = 0;
        post_from_worker(back, QStringLiteral("on its way"), &ran);
        if (destroyed)
            receiver.reset();
        else
            receiver->back.cut();
        post_from_worker(back, QStringLiteral("after"), &ran);
        run_queued_calls();
        QCOMPARE(ran, 0);
        if (!destroyed) QVERIFY(receiver->results.isEmpty());
    }

    // A worker that keeps posting while the receiver is destroyed: what ran, ran before.
    void receiver_destroyed_while_a_worker_posts() {
        auto* receiver = new Receiver;
        std::atomic<int> posted{0};
        std::atomic<bool> stop{false};
        int ran = 0;
        std::thread worker([back = receiver->back.sender(), &posted, &stop, &ran] {
            while (!stop) {
                back.post([&ran](Receiver& target) {
                    target.results.append(QStringLiteral("x"));
                    ++ran;
                });
                ++posted;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        QTRY_VERIFY(ran > 0);
        const int ran_before = ran;
        delete receiver;
        const int posted_before = posted;
        QTRY_VERIFY(posted > posted_before + 10);
        stop = true;
        worker.join();
        run_queued_calls();
        QCOMPARE(ran, ran_before);
    }
};

QTEST_GUILESS_MAIN(TestUiReturn)
#include "test_ui_return.moc"
