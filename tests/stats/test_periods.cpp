#include "stats/periods.h"

#include <QTest>

using arvesto::LocalDateTime;

namespace {

LocalDateTime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    using namespace std::chrono;
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
           microseconds{us};
}

}  // namespace

class TestPeriods : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void period_start_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<LocalDateTime>("now");
        QTest::addColumn<LocalDateTime>("start");
        const LocalDateTime now = at(2025, 3, 15, 14, 30, 45, 123456);
        QTest::newRow("Astăzi") << "Astăzi" << now << at(2025, 3, 15);
        QTest::newRow("Ultima săptămână")
            << "Ultima săptămână" << now << at(2025, 3, 8, 14, 30, 45, 123456);
        QTest::newRow("Ultima lună: 30 days, not the calendar month")
            << "Ultima lună" << now << at(2025, 2, 13, 14, 30, 45, 123456);
        QTest::newRow("Ultima lună over 29 February")
            << "Ultima lună" << at(2024, 3, 1, 8) << at(2024, 1, 31, 8);
        QTest::newRow("Ultimele 3 luni")
            << "Ultimele 3 luni" << now << at(2024, 12, 15, 14, 30, 45, 123456);
        QTest::newRow("An curent") << "An curent" << now << at(2025, 1, 1);
        QTest::newRow("Toate") << "Toate" << now << at(2020, 1, 1);
        QTest::newRow("any other label") << "Luna trecută" << now << at(2020, 1, 1);
    }

    void period_start() {
        QFETCH(QString, label);
        QFETCH(LocalDateTime, now);
        QFETCH(LocalDateTime, start);
        QVERIFY(arvesto::period_start(label, now) == start);
    }

    void period_labels_in_order() {
        QCOMPARE(arvesto::period_labels(), QStringList({"Astăzi", "Ultima săptămână", "Ultima lună",
                                                        "Ultimele 3 luni", "An curent", "Toate"}));
    }

    void timestamp_text_drops_the_fraction() {
        QCOMPARE(arvesto::format_timestamp(at(2024, 2, 9, 7, 5, 3, 999999)),
                 QByteArray("2024-02-09 07:05:03"));
    }

    void parse_timestamp_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ordinary") << "2024-05-01 10:00:00" << true;
        QTest::newRow("29 February of a leap year") << "2024-02-29 23:59:59" << true;
        QTest::newRow("29 February otherwise") << "2023-02-29 10:00:00" << false;
        QTest::newRow("month 13") << "2024-13-01 10:00:00" << false;
        QTest::newRow("month 0") << "2024-00-10 10:00:00" << false;
        QTest::newRow("hour 24") << "2024-05-01 24:00:00" << false;
        QTest::newRow("second 60") << "2024-05-01 10:00:60" << false;
        QTest::newRow("year 0") << "0000-05-01 10:00:00" << false;
        QTest::newRow("fields not padded") << "2024-5-1  10:00:00" << false;
        QTest::newRow("T between date and time") << "2024-05-01T10:00:00" << false;
        QTest::newRow("date only") << "2024-05-01" << false;
        QTest::newRow("trailing blank") << "2024-05-01 10:00:00 " << false;
        QTest::newRow("full-width digits") << "２０２４-05-01 10:00:00" << false;
    }

    void parse_timestamp() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto parsed = arvesto::parse_timestamp(QStringView(text));
        QCOMPARE(parsed.has_value(), valid);
        if (valid) QCOMPARE(arvesto::format_timestamp(*parsed), text.toLatin1());
    }
};

QTEST_GUILESS_MAIN(TestPeriods)
#include "test_periods.moc"
