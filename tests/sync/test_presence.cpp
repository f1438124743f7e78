#include "sync/presence.h"

#include <QtTest>

using namespace arvesto;

class TestPresence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_compare_as_windows_compares_them_data();
    void names_compare_as_windows_compares_them();
};

void TestPresence::names_compare_as_windows_compares_them_data() {
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("present");
    QTest::newRow("same name") << "a.pdf" << "a.pdf" << true;
    QTest::newRow("ASCII letter case") << "A.PDF" << "a.pdf" << true;
    QTest::newRow("Romanian letters") << QStringLiteral("DECLARAȚIE ȘI.PDF") << QStringLiteral("declarație și.pdf")
                                      << true;
    QTest::newRow("y with diaeresis") << QStringLiteral("Ÿ.pdf") << QStringLiteral("ÿ.pdf") << true;
    QTest::newRow("cedilla is not comma below") << QStringLiteral("ş.pdf") << QStringLiteral("ș.pdf") << false;
    QTest::newRow("sharp s is not SS") << "STRASSE.pdf" << QStringLiteral("straße.pdf") << false;
    QTest::newRow("sharp s is not capital sharp s") << QStringLiteral("ẞ.pdf") << QStringLiteral("ß.pdf") << false;
    QTest::newRow("no normalization") << QStringLiteral("e\u0301.pdf") << QStringLiteral("\u00e9.pdf") << false;
    QTest::newRow("other name") << "a.pdf" << "b.pdf" << false;
}

void TestPresence::names_compare_as_windows_compares_them() {
    QFETCH(QString, listed);
    QFETCH(QString, name);
    QFETCH(bool, present);
    PresenceSet set;
    QVERIFY(!set.contains(name));
    set.insert(listed);
    QCOMPARE(set.contains(name), present);
}

QTEST_GUILESS_MAIN(TestPresence)
#include "test_presence.moc"
