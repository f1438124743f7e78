/*
 * Checks, table by table, how the settings' minute texts become stored numbers and how stored
 * numbers become texts again. interval_seconds and delay_minutes give an empty optional for a text
 * they refuse, while launcher_delay gives 5 instead. Those tests need no files; first_texts reads
 * its values through a ConfigManager on a temporary folder.
 */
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
    // The delay entry takes the whole number as the store reads it, within the store's range.
    void whole_number_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("number");
        // A row must stream exactly the column's type, so std::nullopt itself would not do.
        const std::optional<int> none;
        QTest::newRow("digits") << "10" << std::optional(10);
        QTest::newRow("blanks around") << " 20 " << std::optional(20);
        QTest::newRow("tab and line end") << "\t7\n" << std::optional(7);
        QTest::newRow("plus") << "+3" << std::optional(3);
        QTest::newRow("minus") << "-3" << std::optional(-3);
        QTest::newRow("zero") << "0" << std::optional(0);
        // The sign is accepted and the result is plain zero.
        QTest::newRow("minus zero") << "-0" << std::optional(0);
        QTest::newRow("leading zeros") << "007" << std::optional(7);
        QTest::newRow("largest") << "2147483647" << std::optional(2147483647);
        // Written as a subtraction because 2147483648 does not fit an int: its negation would have
        // a wider type, and std::optional would deduce that type instead of int.
        QTest::newRow("smallest") << "-2147483648" << std::optional(-2147483647 - 1);
        // From here on the texts are refused, first by range, one step past either end of int,
        // then by form.
        QTest::newRow("one beyond largest") << "2147483648" << none;
        QTest::newRow("one beyond smallest") << "-2147483649" << none;
        QTest::newRow("beyond 64 bits") << "123456789012345678901234567890" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("blanks only") << "   " << none;
        QTest::newRow("sign only") << "-" << none;
        QTest::newRow("letters") << "abc" << none;
        QTest::newRow("blank inside") << "1 0" << none;
        QTest::newRow("blank after sign") << "- 5" << none;
        QTest::newRow("two signs") << "+-5" << none;
        QTest::newRow("fraction") << "1.5" << none;
        QTest::newRow("exponent") << "1e3" << none;
        QTest::newRow("hexadecimal") << "0x10" << none;
        QTest::newRow("group separator") << "1,000" << none;
        // Digits count by their Unicode digit value, not only as ASCII: U+0661 is 1 and U+0662 is
        // 2, which makes 12.
        QTest::newRow("arabic-indic digits")
            << QString::fromUtf8("\u0661\u0662") << std::optional(12);
    }
    void whole_number() {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, number);
        QCOMPARE(delay_minutes(text), number);
    }

    // The stored values must read back as typed: seconds and minutes within the store's
    // whole numbers.
    void interval_and_delay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("interval");
        QTest::addColumn<std::optional<int>>("delay");
        QTest::addColumn<int>("launcher");
        const std::optional<int> none;
        QTest::newRow("10") << "10" << std::optional<int>(600) << std::optional<int>(10) << 10;
        QTest::newRow(" 20 ") << " 20 " << std::optional<int>(1200) << std::optional<int>(20) << 20;
        // Zero is a value and not a missing one, so the launcher keeps 0 rather than falling back
        // to 5.
        QTest::newRow("0") << "0" << std::optional<int>(0) << std::optional<int>(0) << 0;
        QTest::newRow("negative") << "-2" << std::optional<int>(-120) << std::optional<int>(-2)
                                  << -2;
        QTest::newRow("empty") << "" << none << none << 5;
        QTest::newRow("abc") << "abc" << none << none << 5;
        // 35791394 minutes are 2147483640 seconds, 7 below the largest int. One minute more makes
        // 2147483700, so the next row has no interval, while the delay, which stays in minutes, is
        // still accepted.
        QTest::newRow("largest interval") << "35791394" << std::optional<int>(2147483640)
                                          << std::optional<int>(35791394) << 35791394;
        QTest::newRow("seconds beyond the store")
            << "35791395" << none << std::optional<int>(35791395) << 35791395;
        // Now the minutes themselves no longer fit, so the delay is refused too and the launcher
        // falls back to 5.
        QTest::newRow("minutes beyond the store") << "2147483648" << none << none << 5;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << none << none << 5;
    }
    void interval_and_delay() {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, interval);
        QFETCH(std::optional<int>, delay);
        QFETCH(int, launcher);
        // All three read the same text, so a change in what one accepts as a number shows up
        // against the others.
        QCOMPARE(interval_seconds(text), interval);
        QCOMPARE(delay_minutes(text), delay);
        QCOMPARE(launcher_delay(text), launcher);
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
