// One window per data folder: a later start on the same folder asks the first window to show
// itself; another data folder has its own window.
#include "app/single_window.h"

#include <QTemporaryDir>
#include <QtTest>

using arvesto::SingleWindow;

class TestSingleWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_later_start_shows_the_first_window();
    void the_name_is_the_folder_s();
};

void TestSingleWindow::a_later_start_shows_the_first_window() {
    QTemporaryDir data;
    QTemporaryDir other_data;
    SingleWindow first(data.path());
    QVERIFY(first.first());
    int shown = 0;
    first.on_show_request([&shown] { ++shown; });

    {
        const SingleWindow later(data.path());
        QVERIFY(!later.first());
        QVERIFY(later.show_running());
        QTRY_COMPARE(shown, 1);
    }
    const SingleWindow elsewhere(other_data.path());
    QVERIFY(elsewhere.first());
    QCOMPARE(shown, 1);
}

void TestSingleWindow::the_name_is_the_folder_s() {
    QCOMPARE(arvesto::window_server_name(QStringLiteral("/date/Arvesto")),
             arvesto::window_server_name(QStringLiteral("/date/Arvesto/")));
    QVERIFY(arvesto::window_server_name(QStringLiteral("/date/Arvesto")) !=
            arvesto::window_server_name(QStringLiteral("/alte/Arvesto")));
}

QTEST_GUILESS_MAIN(TestSingleWindow)
#include "test_single_window.moc"
