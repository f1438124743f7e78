/*
 * Runs the match command of the real program and compares the explanation it prints for one source
 * name and one or more destination names. The output gives each name's CUI and normalized form,
 * then the verdict; with several destinations the tests also check the scores and the final
 * choice. Exit code 0 means that some destination matched, 1 that none did, and 2 that too few
 * names were given.
 */
#include "support/sync_cli.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using arvesto::test::CliResult;

// Runs `arvesto-sync match args...` with APPDATA pointing at `appdata`.
CliResult run_match(const QString& appdata, const QStringList& args) {
    return arvesto::test::run_cli(appdata, QStringList{QStringLiteral("match")} + args, 30000);
}

}  // namespace

class TestCliMatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The folder is shared by all tests and not emptied between them, so the check that it is
    // empty holds only while no test here writes to it.
    void init() { QVERIFY(appdata.isValid()); }
    void explains_a_match();
    void explains_no_match();
    void shows_the_invoice_choice();
    void refuses_too_few_names_data();
    void refuses_too_few_names();

private:
    QTemporaryDir appdata;
};

void TestCliMatch::explains_a_match() {
    const CliResult result =
        run_match(appdata.path(), {QStringLiteral("S.C. Alfa-Beta Construct S.R.L. 12345678"),
                                   QStringLiteral("ALFA BETA CONSTRUCT SRL")});
    QCOMPARE(result.exit_code, 0);
    // The dotted S.C. and S.R.L. and the number vanish from the source, while the plain SRL of the
    // destination stays. The first normalized name is therefore contained in the second, which
    // gives the substring match.
    QCOMPARE(result.out, QStringLiteral("source: \"S.C. Alfa-Beta Construct S.R.L. 12345678\"\n"
                                        "  CUI: 12345678\n"
                                        "  normalized: \"ALFA BETA CONSTRUCT\"\n"
                                        "dest: \"ALFA BETA CONSTRUCT SRL\"\n"
                                        "  CUI: none\n"
                                        "  normalized: \"ALFA BETA CONSTRUCT SRL\"\n"
                                        "  match: yes (substring)\n"));
    // Explaining a match leaves nothing in the data folder.
    QVERIFY(QDir(appdata.path()).isEmpty());
}

void TestCliMatch::explains_no_match() {
    const CliResult result =
        run_match(appdata.path(), {QStringLiteral("ALFA CONSTRUCT SRL 12345678"),
                                   QStringLiteral("ALFA CONSTRUCT SRL 12345679"),
                                   QStringLiteral("Călărași Agro SRL")});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.out.contains(QStringLiteral("  CUI: 12345679\n")), qPrintable(result.out));
    // The names are the same and the numbers differ in the last digit alone; two different CUIs
    // rule out a match whatever the names say.
    QVERIFY2(result.out.contains(QStringLiteral("  match: no (different CUIs)\n")),
             qPrintable(result.out));
    // Letters outside ASCII are dropped, not replaced by their base letter: Călărași loses ă twice
    // and ș once and becomes CLRAI.
    QVERIFY2(result.out.contains(
                 QStringLiteral("  normalized: \"CLRAI AGRO SRL\"\n  match: no (none)\n")),
             qPrintable(result.out));
}

void TestCliMatch::shows_the_invoice_choice() {
    const CliResult result = run_match(
        appdata.path(), {QStringLiteral("ALFA BETA SRL"), QStringLiteral("ALFA BETA TRANS SRL"),
                         QStringLiteral("GAMA SRL"), QStringLiteral("ALFA BETA SRL 12345678"),
                         QStringLiteral("ALFA BETA GRUP SRL")});
    QCOMPARE(result.exit_code, 0);
    // GAMA SRL matches nothing and is left out of the scores, yet the exit code stays 0. The two
    // names with score 3 keep the order of the command line, TRANS before GRUP, which an
    // alphabetical order would reverse.
    QVERIFY2(result.out.endsWith(
                 QStringLiteral("scores, best first:\n"
                                "  1000  \"ALFA BETA SRL 12345678\"\n"
                                "     3  \"ALFA BETA TRANS SRL\"\n"
                                "     3  \"ALFA BETA GRUP SRL\"\n"
                                "the invoice run chooses: \"ALFA BETA SRL 12345678\"\n")),
             qPrintable(result.out));
}

void TestCliMatch::refuses_too_few_names_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no names") << QStringList{};
    // A source without a destination is still one name short.
    QTest::newRow("source only") << QStringList{QStringLiteral("ALFA SRL")};
}

void TestCliMatch::refuses_too_few_names() {
    QFETCH(QStringList, args);
    const CliResult result = run_match(appdata.path(), args);
    QCOMPARE(result.exit_code, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY(result.err.contains(QStringLiteral("arvesto-sync match SOURCE DEST...")));
}

QTEST_GUILESS_MAIN(TestCliMatch)
#include "test_cli_match.moc"
