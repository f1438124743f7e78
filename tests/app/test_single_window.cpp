// One window per data folder: a later start on the same folder asks the first window to show
// itself; another data folder has its own window.
#include "app/single_window.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using arvesto::SingleWindow;

class TestSingleWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_later_start_shows_the_first_window();
    void the_name_is_the_folder_s();
};

// The first window lives in its own thread with its own event loop, as it would in its own
// process: on Windows a write to its pipe waits until it reads.
void TestSingleWindow::a_later_start_shows_the_first_window() {
    QTemporaryDir data;
    QTemporaryDir other_data;
    QThread window_thread;
    window_thread.start();
    auto* window_side = new QObject;
    window_side->moveToThread(&window_thread);
    std::unique_ptr<SingleWindow> first;
    std::atomic<int> shown{0};
    QMetaObject::invokeMethod(
        window_side,
        [&] {
            first = std::make_unique<SingleWindow>(data.path());
            first->on_show_request([&shown] { ++shown; });
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(first->first());

    {
        const SingleWindow later(data.path());
        QVERIFY(!later.first());
        QVERIFY(later.show_running());
        QTRY_COMPARE(shown.load(), 1);
    }
    const SingleWindow elsewhere(other_data.path());
    QVERIFY(elsewhere.first());
    QCOMPARE(shown.load(), 1);

    QMetaObject::invokeMethod(
        window_side,
        [&] {
            first.reset();
            window_side->deleteLater();
        },
        Qt::BlockingQueuedConnection);
    window_thread.quit();
    window_thread.wait();
}

void TestSingleWindow::the_name_is_the_folder_s() {
    QCOMPARE(arvesto::window_server_name(QStringLiteral("/date/Arvesto")),
             arvesto::window_server_name(QStringLiteral("/date/Arvesto/")));
    QVERIFY(arvesto::window_server_name(QStringLiteral("/date/Arvesto")) !=
            arvesto::window_server_name(QStringLiteral("/alte/Arvesto")));
}

QTEST_GUILESS_MAIN(TestSingleWindow)
#include "test_single_window.moc"
