#include "update/installer_download.h"
#include "update/manifest.h"
#include "update/update_checker.h"

#include <QTest>

using arvesto::ManifestValue;

class TestUpdateRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compare_versions_data();
    void compare_versions();
    void latest_version_not_text();
    void force_update_truth_data();
    void force_update_truth();
    void cache_line_data();
    void cache_line();
    void installer_file_name_data();
    void installer_file_name();
    void same_version_data();
    void same_version();
};

void TestUpdateRules::compare_versions_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("newer");
    // Pieces compare as numbers: 10 is above 8, though as text "10" sorts before "8".
    QTest::newRow("patch of two digits") << "2.1.8"
                                         << "2.1.10" << true;
    QTest::newRow("shorter and newer") << "2.1.8"
                                       << "2.2" << true;
    QTest::newRow("major only") << "2.1.8"
                                << "3" << true;
    QTest::newRow("trailing zero is equal") << "2.1.8"
                                            << "2.1.8.0" << false;
    QTest::newRow("older") << "2.1.8"
                           << "2.1.7" << false;
    // One unreadable piece rejects the whole version. Dropping "-beta" would leave 2.1.9, which is
    // newer, and the row would fail.
    QTest::newRow("suffix is not a number") << "2.1.8"
                                            << "2.1.9-beta" << false;
    QTest::newRow("fourth piece") << "2.1.8"
                                  << "2.1.8.1" << true;
    QTest::newRow("hotfix suffix") << "2.1.8"
                                   << "2.1.8-hotfix" << false;
    QTest::newRow("same") << "2.1.8"
                          << "2.1.8" << false;
    QTest::newRow("blanks and plus sign") << "2.1.8"
                                          << " 2 .+1. 9 " << true;
    QTest::newRow("negative piece") << "2.1.8"
                                    << "2.1.-9" << false;
    // 0010 must be read as decimal ten; read as octal it would be 8, equal to the running version.
    QTest::newRow("leading zeros") << "2.1.8"
                                   << "2.1.0010" << true;
    // Skipping the empty piece would give 2.9 and a false update.
    QTest::newRow("empty piece") << "2.1.8"
                                 << "2..9" << false;
    QTest::newRow("empty text") << "2.1.8"
                                << "" << false;
    QTest::newRow("sign alone") << "2.1.8"
                                << "2.1.+" << false;
    QTest::newRow("decimal point is a separator") << "2.1.8"
                                                  << "2.1.8.5e1" << false;
    // The piece must neither overflow nor be refused for its length.
    QTest::newRow("beyond 64 bits") << "2.1.8"
                                    << "2.1.99999999999999999999999" << true;
    QTest::newRow("digits of another script") << "2.1.8"
                                              << "2.1.\u0669" << true;
    // An unreadable running version also answers false, however high the announced one is.
    QTest::newRow("running version unreadable") << "2.1.x"
                                                << "9.9" << false;
}

void TestUpdateRules::compare_versions() {
    QFETCH(QString, current);
    QFETCH(QString, latest);
    QFETCH(bool, newer);
    QCOMPARE(arvesto::UpdateChecker::_compare_versions(current, latest.toStdString()), newer);
}

void TestUpdateRules::latest_version_not_text() {
    // Only text is accepted as a version. The number 3 and the list holding "3" would both beat
    // 2.1.8 if they were converted, as the text "3" does in the table above.
    for (const char* json : {"3", "null", "[\"3\"]", "{}", "true"})
        QVERIFY2(!arvesto::UpdateChecker::_compare_versions("2.1.8", ManifestValue::parse(json)),
                 json);
}

// Zero, null and anything empty are false; the rest is true. Contents are not interpreted, so the
// text "false" and the list [false] both count as true.
void TestUpdateRules::force_update_truth_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("truth");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("zero as decimal") << "0.0" << false;
    QTest::newRow("negative zero") << "-0.0" << false;
    QTest::newRow("one") << "1" << true;
    QTest::newRow("negative") << "-1" << true;
    QTest::newRow("fraction") << "0.5" << true;
    QTest::newRow("empty text") << "\"\"" << false;
    QTest::newRow("text false") << "\"false\"" << true;
    QTest::newRow("text zero") << "\"0\"" << true;
    QTest::newRow("empty list") << "[]" << false;
    QTest::newRow("list of false") << "[false]" << true;
    QTest::newRow("empty object") << "{}" << false;
    QTest::newRow("object") << "{\"a\": 0}" << true;
}

void TestUpdateRules::force_update_truth() {
    QFETCH(QString, json);
    QFETCH(bool, truth);
    QCOMPARE(arvesto::manifest_truth(ManifestValue::parse(json.toStdString())), truth);
}

void TestUpdateRules::cache_line_data() {
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("line");
    // "z" stays ahead of "a": members keep the order received, which a sorted map would lose.
    QTest::newRow("members in their order, spaced")
        << QByteArray(R"({"z":1,"latest_version":"2.2.0","a":[1,2,{"b":null}],"f":false})")
        << QByteArray(
               R"({"z": 1, "latest_version": "2.2.0", "a": [1, 2, {"b": null}], "f": false})");
    QTest::newRow("Romanian letters escaped")
        << QByteArray("{\"changelog\":[\"Corecții la declarații\"]}")
        << QByteArray(R"({"changelog": ["Corec\u021bii la declara\u021bii"]})");
    // U+1F389 less 0x10000 is 0xF389; its upper ten bits give d83c and its lower ten df89, in
    // lowercase hex.
    QTest::newRow("beyond the BMP as a surrogate pair")
        << QByteArray("[\"\xF0\x9F\x8E\x89\"]") << QByteArray(R"(["\ud83c\udf89"])");
    QTest::newRow("quotes, backslash and controls")
        << QByteArray(R"(["a\"b\\c\n\r\t\b\f\u0001\u007f/"])")
        << QByteArray(R"(["a\"b\\c\n\r\t\b\f\u0001\u007f/"])");
    QTest::newRow("a list alone") << QByteArray("[ ]") << QByteArray("[]");
    // 2.0 keeps its decimal part instead of becoming 2, and the exponent gains a plus sign.
    QTest::newRow("numbers") << QByteArray("[0, -3, 1.5, 2.0, 1e100]")
                             << QByteArray("[0, -3, 1.5, 2.0, 1e+100]");
    QTest::newRow("empty object") << QByteArray("{ }") << QByteArray("{}");
}

void TestUpdateRules::cache_line() {
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, line);
    ManifestValue value;
    QString error;
    // A failed parse ends the row here with the parser's message, so an unfilled value is never
    // compared.
    QVERIFY2(arvesto::parse_manifest_body(received, &value, &error), qPrintable(error));
    QCOMPARE(arvesto::manifest_line(value), line);
}

void TestUpdateRules::installer_file_name_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("name");
    QTest::newRow("name from the address") << "https://h/files/Arvesto_Setup_2.2.0.exe"
                                           << "2.2.0"
                                           << "Arvesto_Setup_2.2.0.exe";
    QTest::newRow("query after .exe") << "https://h/setup.exe?token=1"
                                      << "2.2.0"
                                      << "Arvesto_Setup_2.2.0.exe";
    // The extension match is case-sensitive: SETUP.EXE is passed over and the name is built from
    // the version.
    QTest::newRow("capital extension") << "https://h/SETUP.EXE"
                                       << "2.2.0"
                                       << "Arvesto_Setup_2.2.0.exe";
    // The null QString stands for an absent version; "" would not, since isNull() is false for it.
    QTest::newRow("no version") << "https://h/download" << QString() << "Arvesto_Setup_new.exe";
    // Splitting at "/" alone would leave "..\..\Startup\evil.exe", which Windows reads as a path
    // climbing out of the folder.
    QTest::newRow("backslashes lead out of the folder") << "https://h/..\\..\\Startup\\evil.exe"
                                                        << "2.2.0"
                                                        << "Arvesto_Setup_2.2.0.exe";
    // On Windows "C:evil.exe" names a file on drive C, not one inside the download folder.
    QTest::newRow("drive colon") << "https://h/C:evil.exe"
                                 << "2.2.0"
                                 << "Arvesto_Setup_2.2.0.exe";
}

void TestUpdateRules::installer_file_name() {
    QFETCH(QString, address);
    QFETCH(QString, latest);
    QFETCH(QString, name);
    const std::optional<QString> version = latest.isNull() ? std::nullopt : std::optional(latest);
    QCOMPARE(arvesto::installer_file_name(address, version), name);
}

// The installer's version resource against the manifest's version.
void TestUpdateRules::same_version_data() {
    QTest::addColumn<QString>("installer");
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<bool>("same");
    QTest::newRow("four pieces against three") << "2.2.0.0"
                                               << "2.2.0" << true;
    QTest::newRow("leading zeros") << "2.2.0.0"
                                   << "2.02.0" << true;
    QTest::newRow("an older installer") << "2.1.9.0"
                                        << "2.1.10" << false;
    QTest::newRow("a newer installer") << "2.2.1.0"
                                       << "2.2.0" << false;
    QTest::newRow("not a version") << "2.2.0.0"
                                   << "2.2.0-beta" << false;
}

void TestUpdateRules::same_version() {
    QFETCH(QString, installer);
    QFETCH(QString, manifest);
    QFETCH(bool, same);
    QCOMPARE(arvesto::same_version(installer, manifest), same);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc include must
// follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestUpdateRules)
#include "test_update_rules.moc"
