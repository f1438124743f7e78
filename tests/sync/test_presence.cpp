/*
 * Checks that PresenceSet finds a listed name under Windows' rules for letter case, where two
 * names match if they agree once each UTF-16 unit is replaced by its upper-case letter. Each data
 * row gives the name to list, the name to look for and the expected answer. The test asks the
 * empty set first, so that a later true can come only from the inserted name.
 */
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
    QTest::newRow("same name") << "a.pdf"
                               << "a.pdf" << true;
    QTest::newRow("ASCII letter case") << "A.PDF"
                                       << "a.pdf" << true;
    QTest::newRow("Romanian letters")
        << QStringLiteral("DECLARAȚIE ȘI.PDF") << QStringLiteral("declarație și.pdf") << true;
    QTest::newRow("y with diaeresis") << QStringLiteral("Ÿ.pdf") << QStringLiteral("ÿ.pdf") << true;
    QTest::newRow("cedilla is not comma below")
        << QStringLiteral("ş.pdf") << QStringLiteral("ș.pdf") << false;
    // Full upper-casing would turn one unit into two, as in STRASSE; unit for unit, ß has no
    // capital and stays as it is.
    QTest::newRow("sharp s is not SS") << "STRASSE.pdf" << QStringLiteral("straße.pdf") << false;
    // ẞ has ß as its lower case, but ß does not upper-case to ẞ, so each keeps a key of its own.
    QTest::newRow("sharp s is not capital sharp s")
        << QStringLiteral("ẞ.pdf") << QStringLiteral("ß.pdf") << false;
    QTest::newRow("no normalization")
        << QStringLiteral("e\u0301.pdf") << QStringLiteral("\u00e9.pdf") << false;
    // Windows' upper-case table: one UTF-16 unit to another, only where the upper-case letter
    // maps back, as Unicode 5.1 had them.
    QTest::newRow("Cyrillic") << QStringLiteral("ФАКТУРА.pdf") << QStringLiteral("фактура.pdf")
                              << true;
    QTest::newRow("fullwidth letters")
        << QStringLiteral("\uFF21.pdf") << QStringLiteral("\uFF41.pdf") << true;
    QTest::newRow("sigma") << QStringLiteral("Σ.pdf") << QStringLiteral("σ.pdf") << true;
    // ς upper-cases to Σ, but Σ lower-cases to σ; since the way back misses ς, it keeps itself as
    // its key.
    QTest::newRow("final sigma is not sigma")
        << QStringLiteral("Σ.pdf") << QStringLiteral("ς.pdf") << false;
    QTest::newRow("dotless i is not I") << "FISTIC.pdf" << QStringLiteral("fıstıc.pdf") << false;
    QTest::newRow("long s is not S") << "S.pdf" << QStringLiteral("ſ.pdf") << false;
    QTest::newRow("micro sign is not mu")
        << QStringLiteral("\u039C.pdf") << QStringLiteral("\u00B5.pdf") << false;
    // U+01C5 would go to U+01C4, whose lower case is U+01C6, so the title-case form stays apart
    // while the next row matches.
    QTest::newRow("title-case digraph")
        << QStringLiteral("\u01C4.pdf") << QStringLiteral("\u01C5.pdf") << false;
    QTest::newRow("lower-case digraph")
        << QStringLiteral("\u01C4.pdf") << QStringLiteral("\u01C6.pdf") << true;
    QTest::newRow("Unicode 5.1 letter")
        << QStringLiteral("\u2C6F.pdf") << QStringLiteral("\u0250.pdf") << true;
    QTest::newRow("Unicode 5.2 letter")
        << QStringLiteral("\u2C7E.pdf") << QStringLiteral("\u023F.pdf") << false;
    QTest::newRow("Georgian capitals of Unicode 11")
        << QStringLiteral("\u1C90.pdf") << QStringLiteral("\u10D0.pdf") << false;
    // Each letter is a surrogate pair here, and a single surrogate has no upper case to compare
    // by.
    QTest::newRow("beyond the Basic Multilingual Plane")
        << QStringLiteral("\U00010400.pdf") << QStringLiteral("\U00010428.pdf") << false;
    QTest::newRow("other name") << "a.pdf"
                                << "b.pdf" << false;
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
