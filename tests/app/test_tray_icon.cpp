/*
 * Checks the picture behind the tray icon and what happens when it cannot be had. tray_image tells
 * two cases apart: a missing file gives a plain square, while a file that is there but unreadable
 * gives no image and an error text naming the path. Nothing is shared between the tests.
 */
#include "app/tray_icon.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestTrayIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void without_icon_file_a_primary_square() {
        QString error;
        const auto image = arvesto::tray_image(QStringLiteral("/nonexistent/kelmora.png"), &error);
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(64, 64));
        QCOMPARE(image->format(), QImage::Format_RGBA8888);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) QCOMPARE(image->pixelColor(x, y), QColor(30, 58, 95, 255));
        }
    }

    void icon_file_converted_to_rgba() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kelmora.png"));
        QImage picture(16, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path));
        QString error;
        const auto image = arvesto::tray_image(path, &error);
        QVERIFY(image);
        // RGB32 goes in and RGBA8888 comes out at the file's own size: 16x8 is not stretched to
        // the 64x64 of the square.
        QCOMPARE(image->format(), QImage::Format_RGBA8888);
        QCOMPARE(image->size(), QSize(16, 8));
        QCOMPARE(image->pixelColor(3, 3), QColor(Qt::red));
    }

    void unreadable_icon_file_is_an_error() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kelmora.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        // Closed before the call, since bytes still in QFile's buffer would not be seen by the
        // reader.
        file.close();
        QString error;
        QVERIFY(!arvesto::tray_image(path, &error));
        QVERIFY2(error.contains(path), qPrintable(error));
    }

    void no_tray_no_icon() {
        QString error;
        QVERIFY(!arvesto::make_tray_icon({}, {}, nullptr, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestTrayIcon)
#include "test_tray_icon.moc"
