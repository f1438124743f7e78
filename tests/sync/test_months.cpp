/*
 * Checks, row by row, how folder names are told apart, admitted against a threshold, split into
 * year and month texts, and turned into destination paths. A slot ending in _data fills a table,
 * and Qt Test then runs the slot of the same name without that suffix once per row. The two halves
 * share only column names and types, so a change to a column has to be made in both. Expected
 * paths are written with backslashes and joined by the native rule before the comparison. The
 * template test chains the splitting, month-naming and path functions, so an error in an earlier
 * one shows up there too.
 */
#include "sync/months.h"

#include "platform/path_join.h"

#include <QTest>

#include <optional>

// Lets QVariant carry the optional, which a test table column needs; the macro has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A path written with "\" in the tables, joined by the native rule.
QString native(const QString& path) {
    QString joined;
    // Splits at backslashes only, so a slash in the text would stay inside its folder name. "A\B"
    // is joined as "" with "A", then that result with "B".
    for (const QString& folder : path.split(QLatin1Char('\\')))
        joined = arvesto::path_join(joined, folder);
    return joined;
}

}  // namespace

class TestMonths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these through the meta-object and pairs them by name, so renaming a test
    // without its _data slot leaves it without rows.
    void tells_company_folders_data();
    void tells_company_folders();
    void admits_months_data();
    void admits_months();
    void takes_year_and_month_texts_data();
    void takes_year_and_month_texts();
    void names_month_folders_data();
    void names_month_folders();
    void expands_templates_data();
    void expands_templates();
};

void TestMonths::tells_company_folders_data() {
    QTest::addColumn<QString>("nume_folder");
    QTest::addColumn<bool>("firma");
    QTest::newRow("month folder") << QStringLiteral("2022.08") << false;
    QTest::newRow("one-digit month") << QStringLiteral("2024.7") << false;
    // Digits outside ASCII count as digits too, so this name is a month folder and not a company.
    QTest::newRow("other digits") << QStringLiteral("٢٠٢٤.٠٧") << false;
    QTest::newRow("three-digit month") << QStringLiteral("2024.123") << true;
    QTest::newRow("two-digit year") << QStringLiteral("24.07") << true;
    QTest::newRow("year only") << QStringLiteral("2024") << true;
    // The whole name must fit four digits, a dot and one or two digits; nothing is trimmed first,
    // so one blank makes it a company.
    QTest::newRow("trailing blank") << QStringLiteral("2024.07 ") << true;
    QTest::newRow("company") << QStringLiteral("ALFA SRL") << true;
    // An empty name is no month folder either, yet it must not be taken for a company.
    QTest::newRow("empty") << QString() << false;
}

void TestMonths::tells_company_folders() {
    QFETCH(QString, nume_folder);
    QFETCH(bool, firma);
    QCOMPARE(arvesto::este_folder_firma(nume_folder), firma);
}

void TestMonths::admits_months_data() {
    QTest::addColumn<QString>("nume_folder");
    // As JSON text: on Windows a JSON value as a table column type does not compile (QDebug's
    // operator for MSG makes its conversion operator look at an incomplete type).
    QTest::addColumn<QString>("prag");
    QTest::addColumn<bool>("admitted");

    // Taking the threshold as a SettingValue lets rows pass a text, a number or null; dump() keeps
    // the kind, since a text gets quotes and 202407 does not.
    const auto row = [](const char* why, const char* nume, arvesto::SettingValue prag,
                        bool admitted) {
        QTest::newRow(why) << QString::fromUtf8(nume) << QString::fromStdString(prag.dump())
                           << admitted;
    };
    row("empty prag", "2024.07", "", true);
    row("unpadded month", "2024.7", "2024.07", true);
    row("later month", "2024.10", "2024.07", true);
    row("earlier month", "2024.06", "2024.07", false);
    row("later year", "2025.01", "2024.07", true);
    // The threshold is compared as text, as it was written: "2024.12" sorts before "2024.7"
    // because '1' is less than '7', so December is refused.
    row("unpadded prag", "2024.12", "2024.7", false);
    row("unpadded prag, next year", "2025.01", "2024.7", true);
    row("prefix prag", "2024.10", "2024.1", true);
    row("prefix prag, earlier month", "2024.09", "2024.1", false);
    row("bare year", "2024.01", "2024", true);
    row("bare year, earlier year", "2023.12", "2024", false);
    row("month 13", "2024.13", "", true);
    row("month 0", "2024.0", "", true);
    // The folder name, unlike the threshold, is read as numbers and padded: "2024. 7" becomes
    // "2024.07" and equals the threshold. As raw text the blank would sort before '0' and the
    // month would be refused.
    row("blank after the dot", "2024. 7", "2024.07", true);
    row("three parts", "2024.07.01", "", false);
    row("one part", "2024", "", false);
    row("empty part", "2024.", "", false);
    // A text that is a prefix of another sorts first, so "2024.07" falls below the same text with
    // a blank after it, while "2024.08" is already above at its last digit.
    row("prag with a blank, same month", "2024.07", "2024.07 ", false);
    row("prag with a blank, next month", "2024.08", "2024.07 ", true);
    row("signs", "+2024.+7", "2024.07", true);
    row("other digits", "٢٠٢٤.٠٧", "2024.07", true);
    row("letter in a part", "2024.7a", "", false);
    row("blank inside a part", "20 24.07", "", false);
    row("sign alone", "2024.-", "", false);
    // 'é' has a higher code point than '7', so the month is below the threshold; a locale-aware
    // comparison could order them differently.
    row("prag after the digits by code point", "2024.07", "2024.0\u00e9", false);
    // A threshold that is not a text admits nothing, unlike an empty text, which sets no lower
    // limit.
    row("prag a number", "2024.07", 202407, false);
    row("prag null", "2024.07", nullptr, false);
}

void TestMonths::admits_months() {
    QFETCH(QString, nume_folder);
    QFETCH(QString, prag);
    QFETCH(bool, admitted);
    QCOMPARE(
        arvesto::este_luna_valida(nume_folder, arvesto::SettingValue::parse(prag.toStdString())),
        admitted);
}

void TestMonths::takes_year_and_month_texts_data() {
    QTest::addColumn<QString>("nume_luna");
    QTest::addColumn<QString>("an_pozitie");
    QTest::addColumn<QString>("luna_pozitie");
    QTest::addColumn<QString>("an_punct");
    QTest::addColumn<QString>("luna_punct");
    const auto row = [](const char* nume, const char* an_pozitie, const char* luna_pozitie,
                        const char* an_punct, const char* luna_punct) {
        QTest::newRow(nume) << QString::fromUtf8(nume) << QString::fromUtf8(an_pozitie)
                            << QString::fromUtf8(luna_pozitie) << QString::fromUtf8(an_punct)
                            << QString::fromUtf8(luna_punct);
    };
    row("2024.07", "2024", "07", "2024", "07");
    row("2024.7", "2024", "7", "2024", "7");
    // Cutting by position takes the first four characters as the year, here "24.0". Nothing is
    // left from index five on, and the month expected is the text after the dot.
    row("24.07", "24.0", "07", "24", "07");
    // With a five-digit year the month starts at index five, which is the dot itself, giving
    // ".07"; cutting at the dot still gives "02024" and "07".
    row("02024.07", "0202", ".07", "02024", "07");
    row("2024.10", "2024", "10", "2024", "10");
}

void TestMonths::takes_year_and_month_texts() {
    QFETCH(QString, nume_luna);
    QFETCH(QString, an_pozitie);
    QFETCH(QString, luna_pozitie);
    QFETCH(QString, an_punct);
    QFETCH(QString, luna_punct);
    const arvesto::AnLuna pozitie = arvesto::an_luna_dupa_pozitie(nume_luna);
    QCOMPARE(pozitie.an, an_pozitie);
    QCOMPARE(pozitie.luna_nr, luna_pozitie);
    const arvesto::AnLuna punct = arvesto::an_luna_dupa_punct(nume_luna);
    QCOMPARE(punct.an, an_punct);
    QCOMPARE(punct.luna_nr, luna_punct);
}

void TestMonths::names_month_folders_data() {
    QTest::addColumn<QString>("luna_nr");
    QTest::addColumn<std::optional<QString>>("folder");
    const auto row = [](const char* why, const char* luna_nr, std::optional<QString> folder) {
        QTest::newRow(why) << QString::fromUtf8(luna_nr) << folder;
    };
    row("07", "07", QStringLiteral("7 - IULIE"));
    row("7", "7", QStringLiteral("7 - IULIE"));
    row("10", "10", QStringLiteral("10 - OCTOMBRIE"));
    row("12", "12", QStringLiteral("12 - DECEMBRIE"));
    row("01", "01", QStringLiteral("1 - IANUARIE"));
    // A whole number outside 1 to 12 still gets a folder, with the number and a fixed word in
    // place of a month name.
    row("13", "13", QStringLiteral("13 - NECUNOSCUTA"));
    row("00", "00", QStringLiteral("0 - NECUNOSCUTA"));
    // The number is converted, but the month name depends on the text: "007" yields 7, yet only
    // "7" and "07" are known as IULIE.
    row("007", "007", QStringLiteral("7 - NECUNOSCUTA"));
    row("blank and 7", " 7", QStringLiteral("7 - NECUNOSCUTA"));
    row("not a number", "IUL", std::nullopt);
    row("empty", "", std::nullopt);
    // This is the month text that cutting "02024.07" by position yields; it is no whole number, so
    // there is no folder name.
    row("after a long year", ".07", std::nullopt);
}

void TestMonths::names_month_folders() {
    QFETCH(QString, luna_nr);
    QFETCH(std::optional<QString>, folder);
    QCOMPARE(arvesto::folder_luna(luna_nr), folder);
}

void TestMonths::expands_templates_data() {
    QTest::addColumn<QString>("sablon");
    QTest::addColumn<QString>("nume_luna");
    QTest::addColumn<std::optional<QString>>("cale");
    const auto row = [](const char* why, const char* sablon, const char* nume_luna,
                        const char* cale) {
        // A null `cale` means the template must be refused. The template itself goes in
        // unconverted, because handling both kinds of separator is part of what is tested.
        QTest::newRow(why) << QString::fromUtf8(sablon) << QString::fromUtf8(nume_luna)
                           << (cale ? std::optional<QString>(native(QString::fromUtf8(cale)))
                                    : std::nullopt);
    };
    row("declarations", "03. Contabilitate\\04. Declaratii ANAF\\{AN_LUNA}", "2024.07",
        "03. Contabilitate\\04. Declaratii ANAF\\2024\\7 - IULIE");
    row("marker inside", "03. Contabilitate\\03. Acte primare\\{AN_LUNA}\\1. Intrari\\1. eFacturi",
        "2025.01",
        "03. Contabilitate\\03. Acte primare\\2025\\1 - IANUARIE\\1. Intrari\\1. eFacturi");
    // Without a marker the year and month folders are added at the end.
    row("no marker", "Documente", "2024.12", "Documente\\2024\\12 - DECEMBRIE");
    row("no marker, trailing backslash", "Documente\\", "2024.12",
        "Documente\\2024\\12 - DECEMBRIE");
    row("empty", "", "2024.03", "2024\\3 - MARTIE");
    row("marker twice", "{AN_LUNA}\\Arhiva\\{AN_LUNA}", "2024.07",
        "2024\\7 - IULIE\\Arhiva\\2024\\7 - IULIE");
    // The differently cased marker stays as an ordinary folder name, and the template then counts
    // as having none.
    row("marker case-sensitive", "Documente\\{an_luna}", "2024.07",
        "Documente\\{an_luna}\\2024\\7 - IULIE");
    row("slashes", "03. Contabilitate/05. SPV/{AN_LUNA}/", "2024.7",
        "03. Contabilitate\\05. SPV\\2024\\7 - IULIE");
    // Empty parts between separators are dropped, as are leading ones in the next rows, which
    // keeps the result relative.
    row("doubled separators", "A\\\\B//{AN_LUNA}", "2024.07", "A\\B\\2024\\7 - IULIE");
    row("leading backslash", "\\Documente\\{AN_LUNA}", "2024.07", "Documente\\2024\\7 - IULIE");
    row("leading slashes", "//Documente", "2024.07", "Documente\\2024\\7 - IULIE");
    row("three dots is a name", "...\\{AN_LUNA}", "2024.07", "...\\2024\\7 - IULIE");
    row("drive", "Z:\\Documente\\{AN_LUNA}", "2024.07", nullptr);
    row("drive-relative", "c:Documente", "2024.07", nullptr);
    row("parent folder", "Documente\\..\\..\\Alta firma\\{AN_LUNA}", "2024.07", nullptr);
    // A ".." part is refused wherever it stands, even here, where it would only lead back to the
    // year folder.
    row("parent folder at the end", "{AN_LUNA}/..", "2024.07", nullptr);
}

void TestMonths::expands_templates() {
    QFETCH(QString, sablon);
    QFETCH(QString, nume_luna);
    QFETCH(std::optional<QString>, cale);
    const arvesto::AnLuna an_luna = arvesto::an_luna_dupa_pozitie(nume_luna);
    const std::optional<QString> folder = arvesto::folder_luna(an_luna.luna_nr);
    // QVERIFY returns from the test on failure, so the optional is not dereferenced below when it
    // is empty.
    QVERIFY(folder.has_value());
    QCOMPARE(arvesto::cale_relativa(sablon, arvesto::an_luna_path(an_luna.an, *folder)), cale);
}

QTEST_GUILESS_MAIN(TestMonths)
#include "test_months.moc"
