/*
 * Checks the rules for joining two path parts and for splitting a path into folders, on plain
 * strings without touching the disk. The Windows and POSIX join rules are called directly, so both
 * are tested on whichever platform runs the suite. Only the path_join test depends on the build
 * platform. Each data function fills a table of inputs and expected results that the test function
 * of the same name reads row by row.
 */
#include "platform/path_join.h"
#include "platform/path_rules.h"

#include <QtTest>

using namespace arvesto;

class PathRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The first part decides the separator: none is added when it is empty, already ends in a
    // slash or backslash, or is a bare drive. Otherwise one backslash goes in between.
    void windows_join_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("joined");
        QTest::newRow("one backslash between") << "Z:\\ALFA"
                                               << "03. Contabilitate"
                                               << "Z:\\ALFA\\03. Contabilitate";
        QTest::newRow("root ending in backslash") << "Z:\\"
                                                  << "ALFA BETA SRL"
                                                  << "Z:\\ALFA BETA SRL";
        // A forward slash already counts as a separator here and is kept as written, not turned
        // into a backslash.
        QTest::newRow("root ending in slash") << "Z:/"
                                              << "ALFA BETA SRL"
                                              << "Z:/ALFA BETA SRL";
        // "Z:" and "ALFA" give "Z:ALFA", which Windows reads relative to the current folder of
        // drive Z. Adding a backslash would point to the drive's root instead.
        QTest::newRow("bare drive") << "Z:"
                                    << "ALFA"
                                    << "Z:ALFA";
        QTest::newRow("lower-case bare drive") << "z:"
                                               << "ALFA"
                                               << "z:ALFA";
        // Only a single letter before the colon makes a drive, so "ZZ:" is treated as an ordinary
        // name and gets its backslash.
        QTest::newRow("not a drive") << "ZZ:"
                                     << "ALFA"
                                     << "ZZ:\\ALFA";
        QTest::newRow("empty first") << ""
                                     << "2024"
                                     << "2024";
        QTest::newRow("month path") << "2024"
                                    << "7 - IULIE"
                                    << "2024\\7 - IULIE";
        QTest::newRow("unc share") << "\\\\server\\share"
                                   << "ALFA"
                                   << "\\\\server\\share\\ALFA";
    }
    void windows_join() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, joined);
        QCOMPARE(QString::fromStdU16String(
                     platform::join_windows_rule(first.toStdU16String(), second.toStdU16String())),
                 joined);
    }

    void posix_join_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("joined");
        QTest::newRow("one slash between") << "/srv/clienti"
                                           << "ALFA"
                                           << "/srv/clienti/ALFA";
        QTest::newRow("first ending in slash") << "/srv/clienti/"
                                               << "ALFA"
                                               << "/srv/clienti/ALFA";
        QTest::newRow("root") << "/"
                              << "ALFA"
                              << "/ALFA";
        // POSIX allows a backslash inside a name, so "a\" does not end in a separator and a slash
        // is still added.
        QTest::newRow("backslash is a name character") << "a\\"
                                                       << "b"
                                                       << "a\\/b";
        QTest::newRow("empty first") << ""
                                     << "2024"
                                     << "2024";
    }
    void posix_join() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, joined);
        QCOMPARE(QString::fromStdU16String(
                     platform::join_posix_rule(first.toStdU16String(), second.toStdU16String())),
                 joined);
    }

    // The input "Z:" tells the two rules apart: the Windows rule adds nothing after a bare drive,
    // while the POSIX rule sees an ordinary name and adds a slash.
    void native_join_follows_the_platform() {
#ifdef Q_OS_WIN
        QCOMPARE(path_join(QStringLiteral("Z:"), QStringLiteral("A")), QStringLiteral("Z:A"));
#else
        QCOMPARE(path_join(QStringLiteral("Z:"), QStringLiteral("A")), QStringLiteral("Z:/A"));
#endif
    }

    // Both slash kinds separate folders, on any platform. Spaces, dots and braces inside a name
    // stay as they are, so "{AN_LUNA}" comes back unexpanded.
    void split_folders_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("backslashes")
            << "03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}"
            << QStringList{"03. Contabilitate", "04. Declaratii ANAF", "{AN_LUNA}"};
        QTest::newRow("mixed separators") << "a/b\\c" << QStringList{"a", "b", "c"};
        // The path \a\\b/ has an empty piece at the start, between the doubled backslashes and at
        // the end; all three go, leaving a and b.
        QTest::newRow("empty components dropped") << "\\a\\\\b/" << QStringList{"a", "b"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("Romanian letters kept")
            << "2. Ieșiri\\1. eFacturi" << QStringList{"2. Ieșiri", "1. eFacturi"};
    }
    void split_folders() {
        QFETCH(QString, path);
        QFETCH(QStringList, folders);
        QStringList got;
        for (const auto& folder : platform::split_folders(path.toStdU16String()))
            got << QString::fromStdU16String(folder);
        // Comparing whole lists checks the order and number of folders as well as their names.
        QCOMPARE(got, folders);
    }
};

QTEST_GUILESS_MAIN(PathRulesTest)
#include "test_path_rules.moc"
