/*
 * Checks the start computed for a period label at a given moment, and the order in which the
 * labels are listed. Each data row pairs a label and a fixed "now" with the expected start, so the
 * results don't depend on the clock of the machine.
 */
#include "stats/periods.h"

#include <QTest>

using arvesto::LocalDateTime;

namespace {

LocalDateTime at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    using namespace std::chrono;
    // The sum takes the finest unit present, so the microseconds survive into the result.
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
        // Thirty days back from 15 March 2025 crosses a 28-day February and lands on 13 February;
        // a calendar month would give the 15th.
        QTest::newRow("Ultima lună: 30 days, not the calendar month")
            << "Ultima lună" << now << at(2025, 2, 13, 14, 30, 45, 123456);
        // One day back from 1 March is 29 February, 29 days back is 1 February, and 30 is 31
        // January.
        QTest::newRow("Ultima lună over 29 February")
            << "Ultima lună" << at(2024, 3, 1, 8) << at(2024, 1, 31, 8);
        QTest::newRow("Ultimele 3 luni")
            << "Ultimele 3 luni" << now << at(2024, 12, 15, 14, 30, 45, 123456);
        QTest::newRow("An curent") << "An curent" << now << at(2025, 1, 1);
        QTest::newRow("Toate") << "Toate" << now << at(2020, 1, 1);
        // An unknown label gets the same start as "Toate".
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
};

QTEST_GUILESS_MAIN(TestPeriods)
#include "test_periods.moc"
