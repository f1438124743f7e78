#include "settings/setting_limits.h"

#include <QTest>

using namespace arvesto;

class TestSettingLimits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The month rule compares the text with "YYYY.MM" keys: only that form admits as meant.
    void starting_month_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("usable");
        QTest::newRow("empty: every month") << "" << true;
        QTest::newRow("July 2024") << "2024.07" << true;
        QTest::newRow("January") << "2025.01" << true;
        QTest::newRow("December") << "1999.12" << true;
        QTest::newRow("in words") << "iulie 2024" << false;
        QTest::newRow("month first") << "07.2024" << false;
        QTest::newRow("one-digit month") << "2024.7" << false;
        QTest::newRow("month 13") << "2024.13" << false;
        QTest::newRow("month 00") << "2024.00" << false;
        QTest::newRow("dash") << "2024-07" << false;
        QTest::newRow("blank before") << " 2024.07" << false;
        QTest::newRow("blank after") << "2024.07 " << false;
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٢٠٢٤.٠٧") << false;
    }
    void starting_month() {
        QFETCH(QString, text);
        QFETCH(bool, usable);
        QCOMPARE(is_starting_month(text), usable);
        QCOMPARE(within_limits("luna_minima_spv", text.toStdString()), usable);
    }

    void limits_by_key_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        QTest::newRow("interval of zero") << "sync_interval" << QByteArray("0") << true;
        QTest::newRow("interval of a week") << "sync_interval" << QByteArray("604800") << true;
        QTest::newRow("interval beyond a week") << "sync_interval" << QByteArray("604801") << false;
        QTest::newRow("negative interval") << "sync_interval" << QByteArray("-60") << false;
        QTest::newRow("interval as text") << "sync_interval" << QByteArray("\"900\"") << false;
        QTest::newRow("huge interval")
            << "sync_interval" << QByteArray("18446744073709551615") << false;
        QTest::newRow("delay of 1666") << "start_delay_minutes" << QByteArray("1666") << true;
        QTest::newRow("delay of 1667") << "start_delay_minutes" << QByteArray("1667") << false;
        QTest::newRow("negative delay") << "start_delay_minutes" << QByteArray("-3") << false;
        QTest::newRow("month as a number")
            << "luna_minima_facturi" << QByteArray("2024.07") << false;
        QTest::newRow("a key without limits") << "folder_spv" << QByteArray("-3") << true;
    }
    void limits_by_key() {
        QFETCH(QString, key);
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        QCOMPARE(within_limits(key.toStdString(), SettingValue::parse(json.toStdString())), usable);
    }
};

QTEST_GUILESS_MAIN(TestSettingLimits)
#include "test_setting_limits.moc"
