#include "app/settings_rules.h"
#include "settings/config_manager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace arvesto;

// Lets the optional be a test column's type; the macro has to stand at global scope, outside the
// namespaces.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

ConfigManager store_with(const QTemporaryDir& dir, const QByteArray& json) {
    // A null array means no settings file at all, while an empty one that is not null would write
    // an empty file. The inner block closes the file before the store reads it.
    if (!json.isNull()) {
        QFile file(dir.filePath("config.json"));
        if (file.open(QIODevice::WriteOnly)) file.write(json);
    }
    return ConfigManager(AppPaths::in_folder(dir.path()));
}

}  // namespace

class SettingsRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The entries take the whole number as the store reads it, within their ranges: minutes
    // of the interval up to a week, minutes of the delay up to Windows' longest `timeout`.
    void interval_and_delay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("interval");
        QTest::addColumn<std::optional<int>>("delay");
        const std::optional<int> none;
        QTest::newRow("digits") << "10" << std::optional(600) << std::optional(10);
        QTest::newRow("blanks around") << " 20 " << std::optional(1200) << std::optional(20);
        QTest::newRow("tab and line end") << "\t7\n" << std::optional(420) << std::optional(7);
        QTest::newRow("plus") << "+3" << std::optional(180) << std::optional(3);
        QTest::newRow("zero") << "0" << std::optional(0) << std::optional(0);
        QTest::newRow("minus zero") << "-0" << std::optional(0) << std::optional(0);
        QTest::newRow("leading zeros") << "007" << std::optional(420) << std::optional(7);
        QTest::newRow("arabic-indic digits")
            << QString::fromUtf8("\u0661\u0662") << std::optional(720) << std::optional(12);
        QTest::newRow("longest delay") << "1666" << std::optional(99960) << std::optional(1666);
        QTest::newRow("one beyond the delay") << "1667" << std::optional(100020) << none;
        QTest::newRow("a week") << "10080" << std::optional(604800) << none;
        QTest::newRow("beyond a week") << "10081" << none << none;
        QTest::newRow("negative") << "-3" << none << none;
        QTest::newRow("beyond 64 bits") << "123456789012345678901234567890" << none << none;
        QTest::newRow("empty") << "" << none << none;
        QTest::newRow("blanks only") << "   " << none << none;
        QTest::newRow("sign only") << "-" << none << none;
        QTest::newRow("with its unit") << "20 min" << none << none;
        QTest::newRow("blank inside") << "1 0" << none << none;
        QTest::newRow("two signs") << "+-5" << none << none;
        QTest::newRow("fraction") << "1.5" << none << none;
        QTest::newRow("exponent") << "1e3" << none << none;
        QTest::newRow("hexadecimal") << "0x10" << none << none;
        QTest::newRow("group separator") << "1,000" << none << none;
    }
    void interval_and_delay() {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, interval);
        QFETCH(std::optional<int>, delay);
        QCOMPARE(interval_seconds(text), interval);
        QCOMPARE(delay_minutes(text), delay);
    }

    // One line per entry that cannot be stored, naming the field, the text and what it expects.
    void refused_entries_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        const QString month =
            "o lună de forma YYYY.MM, de exemplu 2024.07 (goală pentru toate "
            "lunile)";
        QTest::newRow("month in words") << int(EntryRule::StartingMonth) << "iulie 2024"
                                        << "Câmp: „iulie 2024” nu este " + month + ".";
        QTest::newRow("month before year") << int(EntryRule::StartingMonth) << "07.2024"
                                           << "Câmp: „07.2024” nu este " + month + ".";
        QTest::newRow("month kept") << int(EntryRule::StartingMonth) << "2024.07"
                                    << "";
        QTest::newRow("empty month kept") << int(EntryRule::StartingMonth) << ""
                                          << "";
        QTest::newRow("interval with its unit")
            << int(EntryRule::IntervalMinutes) << "20 min"
            << "Câmp: „20 min” nu este un număr întreg de minute de la 0 la 10080.";
        QTest::newRow("empty interval")
            << int(EntryRule::IntervalMinutes) << ""
            << "Câmp: câmpul este gol; se așteaptă un număr întreg de minute de la 0 la 10080.";
        QTest::newRow("interval kept") << int(EntryRule::IntervalMinutes) << "20"
                                       << "";
        QTest::newRow("negative delay")
            << int(EntryRule::DelayMinutes) << "-3"
            << "Câmp: „-3” nu este un număr întreg de minute de la 0 la 1666.";
        QTest::newRow("delay kept") << int(EntryRule::DelayMinutes) << "0"
                                    << "";
    }
    void refused_entries() {
        QFETCH(int, rule);
        QFETCH(QString, text);
        QFETCH(QString, line);
        const QStringList lines =
            arvesto::refused_entries({{"Câmp", text, static_cast<EntryRule>(rule)}});
        QCOMPARE(lines, line.isEmpty() ? QStringList() : QStringList{line});
    }

    void refusal_box_lists_every_field_in_order() {
        const QStringList lines = arvesto::refused_entries(
            {{"Luna de pornire (SPV)", "2024.13", EntryRule::StartingMonth},
             {"Interval (minute)", "15", EntryRule::IntervalMinutes},
             {"Întârziere (minute)", "abc", EntryRule::DelayMinutes}});
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("Luna de pornire (SPV): „2024.13”"));
        QVERIFY(lines[1].startsWith("Întârziere (minute): „abc”"));
        QCOMPARE(refusal_title(), "Valoare nevalidă");
        QCOMPARE(refusal_text({"a", "b"}), "a\nb\n\nNimic nu a fost salvat.");
    }

    void launcher_failure_texts() {
        QCOMPARE(launcher_failure_text(true, false, "C:\\Startup"),
                 "Folderul de pornire automată nu există:\nC:\\Startup\n\n"
                 "Pornirea automată nu a fost activată.");
        QCOMPARE(launcher_failure_text(true, true, "C:\\Startup"),
                 "Lansatorul nu a putut fi scris în folderul de pornire automată:\nC:\\Startup"
                 "\n\nPornirea automată nu a fost activată.");
        QCOMPARE(launcher_failure_text(false, true, "C:\\Startup"),
                 "Lansatorul nu a putut fi șters din folderul de pornire automată:\nC:\\Startup"
                 "\n\nPornirea automată rămâne activă.");
    }

    void first_texts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("delay");
        QTest::newRow("no file") << QByteArray() << "15"
                                 << "5";
        // Only whole minutes are shown: 90 / 60 gives 1, and the 59 seconds of the next row give
        // 0.
        QTest::newRow("90 seconds") << QByteArray("{\"sync_interval\": 90}") << "1"
                                    << "5";
        QTest::newRow("59 seconds") << QByteArray("{\"sync_interval\": 59}") << "0"
                                    << "5";
        // -90 / 60 gives -1, where rounding down would give -2. The stored delay of 0 is shown as
        // it is, not replaced by the default 5.
        QTest::newRow("remainder dropped toward zero")
            << QByteArray("{\"sync_interval\": -90, \"start_delay_minutes\": 0}") << "-1"
            << "0";
        // Each missing key takes its own default: the interval still reads 15 beside a stored
        // delay.
        QTest::newRow("stored delay") << QByteArray("{\"start_delay_minutes\": 12}") << "15"
                                      << "12";
    }
    void first_texts() {
        QFETCH(QByteArray, json);
        QFETCH(QString, interval);
        QFETCH(QString, delay);
        QTemporaryDir dir;
        const ConfigManager config = store_with(dir, json);
        QCOMPARE(interval_text(config), interval);
        QCOMPARE(delay_text(config), delay);
    }
};

// No widget is used, so the tests run without a display.
QTEST_GUILESS_MAIN(SettingsRulesTest)
#include "test_settings_rules.moc"
