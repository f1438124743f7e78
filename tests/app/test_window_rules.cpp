/*
 * Checks window_geometry against a table of screen sizes and the rectangle each must give. QtTest
 * runs the window_geometry slot once for every row its _data slot adds.
 */
#include "app/window_rules.h"

#include <QTest>

class TestWindowRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void window_geometry_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("window");
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QRect(460, 90, 1000, 900);
        QTest::newRow("2560 x 1440") << QSize(2560, 1440) << QRect(780, 270, 1000, 900);
        // One pixel under 1920 the height falls from 900 to 800, and centring drops the half
        // pixel: (1919 - 1000) / 2 gives 459.
        QTest::newRow("1919 x 1080") << QSize(1919, 1080) << QRect(459, 140, 1000, 800);
        QTest::newRow("1600 x 900") << QSize(1600, 900) << QRect(300, 54, 1000, 792);
        QTest::newRow("1366 x 768") << QSize(1366, 768) << QRect(183, 46, 1000, 675);
        // One pixel under 1366 the width falls from 1000 to 960.
        QTest::newRow("1365 x 768") << QSize(1365, 768) << QRect(202, 38, 960, 691);
        QTest::newRow("1280 x 720") << QSize(1280, 720) << QRect(160, 36, 960, 648);
        QTest::newRow("800 x 600") << QSize(800, 600) << QRect(20, 30, 760, 540);
    }

    void window_geometry() {
        QFETCH(QSize, screen);
        QFETCH(QRect, window);
        QCOMPARE(arvesto::window_geometry(screen), window);
    }
};

QTEST_APPLESS_MAIN(TestWindowRules)
#include "test_window_rules.moc"
