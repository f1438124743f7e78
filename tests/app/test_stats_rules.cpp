/*
 * Checks the text and list rules behind the statistics display: the summary title, the shortened
 * company name, the recent lines, and the sorting and completing of company choices. The functions
 * take plain values and return plain values, so most tests are tables of input and expected
 * output. "Toate" recurs as the choice that means no company filter.
 */
#include "app/stats_rules.h"

#include <QTest>

class TestStatsRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void summary_title_data() {
        // "Toate" is left out of the title as a company but kept as a period. The match is exact,
        // so "toate" in lower case counts as a company text and is shown.
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("firma");
        QTest::addColumn<QString>("title");
        QTest::newRow("every company") << "Ultima lună"
                                       << "Toate"
                                       << "📊 Rezumat - Ultima lună";
        QTest::newRow("one company") << "Astăzi"
                                     << "Alfa SRL"
                                     << "📊 Rezumat - Astăzi - Alfa SRL";
        QTest::newRow("typed text as parsed") << "Toate"
                                              << "alf"
                                              << "📊 Rezumat - Toate - alf";
        QTest::newRow("toate in another case is a company text") << "An curent"
                                                                 << "toate"
                                                                 << "📊 Rezumat - An curent - toate";
    }

    void summary_title() {
        QFETCH(QString, period);
        QFETCH(QString, firma);
        QFETCH(QString, title);
        QCOMPARE(arvesto::stats_summary_title(period, firma), title);
    }

    void firma_cell_text_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString fifty = QString(50, QLatin1Char('A'));
        QTest::newRow("short") << "Alfa SRL"
                               << "Alfa SRL";
        // Exactly at the limit nothing is cut; the next row, with 60 characters, loses its last
        // 10.
        QTest::newRow("exactly 50") << fifty << fifty;
        QTest::newRow("60 characters") << fifty + QString(10, QLatin1Char('B')) << fifty;
        // 49 letters, then a letter outside the BMP, which is two UTF-16 units.
        const QString wide = QString(49, QLatin1Char('A')) + QStringLiteral("𝐁𝐂");
        // The name has 51 characters in 53 UTF-16 units. The limit counts characters, so the
        // result keeps 50 of them in 51 units; a cut at 50 units would leave half of a surrogate
        // pair.
        QTest::newRow("a character beyond the BMP is not split")
            << wide << QString(49, QLatin1Char('A')) + QStringLiteral("𝐁");
    }

    void firma_cell_text() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(arvesto::firma_cell_text(name), shown);
    }

    void recent_lines_newest_first_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        // The limit itself: 200 lines are all shown, while of 500 only the newest 200 remain.
        QTest::newRow("200") << 200 << 200;
        QTest::newRow("500") << 500 << 200;
    }

    void recent_lines_newest_first() {
        QFETCH(int, count);
        QFETCH(int, shown);
        QStringList recent;  // oldest first
        for (int i = 0; i < count; ++i) recent.append(QString::number(i));
        const QStringList lines = arvesto::recent_display_lines(recent);
        QCOMPARE(lines.size(), shown);
        for (int i = 0; i < shown; ++i) QCOMPARE(lines.at(i), QString::number(count - 1 - i));
    }

    // Upper and lower case sort alike, so "beta SRL" follows both spellings of Alfa. Those two
    // compare equal, are not merged and appear in their input order. "Ăla SRL" comes after the
    // plain letters and not next to A.
    void firma_choices_sorted_after_toate() {
        QCOMPARE(arvesto::firma_choices({"beta SRL", "Alfa SRL", "Ăla SRL", "ALFA srl"}),
                 QStringList({"Toate", "Alfa SRL", "ALFA srl", "beta SRL", "Ăla SRL"}));
    }

    void complete_firma_data() {
        // A text equal to a listed name stays. Otherwise the first choice containing it, in any
        // case, is taken, and "Toate" is used when none does.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("completed");
        QTest::newRow("listed stays") << "Beta Trans SRL"
                                      << "Beta Trans SRL";
        QTest::newRow("Toate stays") << "Toate"
                                     << "Toate";
        QTest::newRow("part, other case: first listed containing it") << "trans"
                                                                      << "Alfa Trans SRL";
        QTest::newRow("contained only in the later one") << "BETA"
                                                         << "Beta Trans SRL";
        QTest::newRow("nothing contains it") << "Gama"
                                             << "Toate";
        QTest::newRow("empty text") << ""
                                    << "Toate";
        QTest::newRow("contained in Toate") << "oat"
                                            << "Toate";
        QTest::newRow("a listed name in another case is completed, not kept") << "alfa trans srl"
                                                                              << "Alfa Trans SRL";
    }

    void complete_firma() {
        QFETCH(QString, current);
        QFETCH(QString, completed);
        // "Toate" must come first and the order matters: "trans" occurs in both companies and
        // gives the earlier one, and "oat" matches "Toate" itself.
        const QStringList choices{"Toate", "Alfa Trans SRL", "Beta Trans SRL"};
        QCOMPARE(arvesto::complete_firma(choices, current), completed);
    }
};

// No application object is created, which suffices because these tests use neither widgets nor an
// event loop.
QTEST_APPLESS_MAIN(TestStatsRules)
#include "test_stats_rules.moc"
