/*
 * Checks the texts and the window rectangle of the update dialog as plain functions, with no
 * window involved. Each test reads the rows of its data function with QFETCH. Sizes are in bytes,
 * with 1048576 to the MB. Only a QCoreApplication is set up, so the tested code must not need a
 * GUI.
 */
#include "app/update_rules.h"

#include <QTest>

class TestUpdateTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progress_texts_data();
    void progress_texts();
    void changelog_shows_five_data();
    void changelog_shows_five();
    void geometry_data();
    void geometry();
};

void TestUpdateTexts::progress_texts_data() {
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("percent");
    const qint64 mb = 1048576;
    QTest::newRow("10 MB at the half") << 5 * mb << 10 * mb << "Se descarcă: 5.0 MB / 10.0 MB"
                                       << "50%";
    QTest::newRow("first block") << qint64(8192) << 10 * mb << "Se descarcă: 0.0 MB / 10.0 MB"
                                 << "0%";
    // 999 * 1048576 / 1000 is 1047527 bytes: the label rounds that to 1.0 MB, while 99.9 percent
    // is cut to 99%.
    QTest::newRow("percent cut, not rounded")
        << 999 * mb / 1000 << mb << "Se descarcă: 1.0 MB / 1.0 MB"
        << "99%";
    QTest::newRow("done") << 3 * mb + mb / 5 << 3 * mb + mb / 5 << "Se descarcă: 3.2 MB / 3.2 MB"
                          << "100%";
    // 5000 MB is 5242880000 bytes, more than 32 bits can hold; mb is a qint64, so the products are
    // too.
    QTest::newRow("beyond 4 GB") << 5000 * mb << 10000 * mb << "Se descarcă: 5000.0 MB / 10000.0 MB"
                                 << "50%";
}

void TestUpdateTexts::progress_texts() {
    QFETCH(qint64, received);
    QFETCH(qint64, size);
    QFETCH(QString, label);
    QFETCH(QString, percent);
    QCOMPARE(arvesto::download_progress_text(received, size), label);
    // Converted before the division, as whole numbers would give 0 until the download is complete.
    QCOMPARE(arvesto::download_percent_text(double(received) / double(size)), percent);
}

void TestUpdateTexts::changelog_shows_five_data() {
    QTest::addColumn<QStringList>("changelog");
    QTest::addColumn<QString>("text");
    QTest::newRow("eight entries")
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << "• 1\n• 2\n• 3\n• 4\n• 5";
    QTest::newRow("two") << QStringList{"Corecții", "Viteză"} << "• Corecții\n• Viteză";
    QTest::newRow("none") << QStringList{} << "";
}

void TestUpdateTexts::changelog_shows_five() {
    QFETCH(QStringList, changelog);
    QFETCH(QString, text);
    QCOMPARE(arvesto::changelog_text(changelog), text);
}

void TestUpdateTexts::geometry_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("rect");
    // The rows fit 55 percent of the width and 75 percent of the height, cut to whole pixels and
    // centered: 1366 gives 751 and x = (1366 - 751) / 2 = 307. Full HD would give 1056 x 810, so
    // the caps of 1000 x 600 apply.
    QTest::newRow("full HD: the caps") << QSize(1920, 1080) << QRect(460, 240, 1000, 600);
    QTest::newRow("small screen: its share") << QSize(1366, 768) << QRect(307, 96, 751, 576);
    QTest::newRow("odd sizes floor") << QSize(1001, 701) << QRect(225, 88, 550, 525);
}

void TestUpdateTexts::geometry() {
    QFETCH(QSize, screen);
    QFETCH(QRect, rect);
    QCOMPARE(arvesto::update_dialog_geometry(screen), rect);
}

QTEST_GUILESS_MAIN(TestUpdateTexts)
#include "test_update_texts.moc"
