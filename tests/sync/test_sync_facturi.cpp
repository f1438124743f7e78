/*
 * Sets up an office with an archive and client folders, runs the facturi sync on it, and compares
 * the resulting files, log entries and statuses with exact expected values. Sources lie under
 * company, month and then P or T, and the two kinds end in separate folders of the client. Folders
 * and settings must be in place before office.run, and tests that run the sync again clear the log
 * first so that old entries can't affect the later checks. One table-driven test needs no office
 * and checks only how a list of candidate names is written.
 */
#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "support/office_fixture.h"
#include "sync/sync_facturi.h"

#include <QFile>
#include <QHash>
#include <QtTest>

#include <vector>

using namespace arvesto;
using namespace arvesto::test;

namespace {

const QString HYPHENS = QString(40, QLatin1Char('-'));
// Source month 2024.07 becomes "2024/7 - IULIE": the year is its own folder and the month loses
// its leading zero. Both paths end in a slash so that a file name can be appended directly. P
// files are expected here, T files under IESIRI.
const QString INTRARI =
    QStringLiteral("03. Contabilitate/03. Acte primare/2024/7 - IULIE/1. Intrari/1. eFacturi/");
const QString IESIRI =
    QStringLiteral("03. Contabilitate/03. Acte primare/2024/7 - IULIE/2. Iesiri/1. eFacturi/");

// Returns the given names in the order the directory listing yields them, leaving out other
// entries. That order depends on the file system, so tests about equal scores must ask for it
// rather than assume creation or alphabetical order. A failed listing gives an empty or short
// result, which would make a later listed.at() assert.
QStringList in_listing_order(const QString& folder, const QStringList& names) {
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    platform::list_directory(to_native(folder), entries, error);
    QStringList ordered;
    for (const platform::DirEntry& entry : entries) {
        if (names.contains(from_native(entry.name))) {
            ordered.append(from_native(entry.name));
        }
    }
    return ordered;
}

}  // namespace

// Qt Test runs the private slots as test functions in the order they are declared. A slot whose
// name ends in _data supplies the rows for the slot of the same name without that ending and is
// not a test itself.
class TestSyncFacturi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void candidate_list_form_data();
    void candidate_list_form();

    void copies_p_and_t_into_the_chosen_client();
    void equal_scores_keep_the_listing_order();
    void best_score_chosen_whatever_the_listing_order();
    void multiple_match_is_logged_without_months();
    void kinds_that_are_missing();
    void present_names_and_later_runs();
    void kind_folder_cannot_be_created();
    void general_failure_stop_and_disabled();
    void dry_run_plans_without_touching_anything();
};

// Each row pairs a list of names with the exact text expected in the "Potriviri multiple" log
// entry. The expected values are mostly raw strings, so a backslash seen in them is a backslash in
// the log.
void TestSyncFacturi::candidate_list_form_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    // Quotes are chosen per name: single by default, double when the name holds a single quote and
    // no double quote.
    QTest::newRow("two names") << QStringList{"ALFA TRANS SRL", "D'ARTA SRL"}
                               << R"(['ALFA TRANS SRL', "D'ARTA SRL"])";
    // With both kinds of quote in the name the outer quotes stay single, and only the inner single
    // quote gets a backslash.
    QTest::newRow("both quotes") << QStringList{"A'B\"C"} << R"(['A\'B"C'])";
    QTest::newRow("double quote only") << QStringList{"A\"B"} << R"(['A"B'])";
    QTest::newRow("backslash") << QStringList{"A\\B"} << R"(['A\\B'])";
    // Tab, line feed and carriage return have short escapes, while other control characters are
    // written as \x and two hex digits. This keeps the entry on one line.
    QTest::newRow("controls") << QStringList{"A\tB\nC\rD\x01"} << R"(['A\tB\nC\rD\x01'])";
    QTest::newRow("no-break space")
        << QStringList{QStringLiteral("ALFA\u00a0SRL")} << R"(['ALFA\xa0SRL'])";
    QTest::newRow("format and separators")
        << QStringList{QStringLiteral("A\u200bB\u2028C\u3000D")} << R"(['A\u200bB\u2028C\u3000D'])";
    QTest::newRow("private use beyond the plane")
        << QStringList{QString::fromUcs4(U"X\U000F0001")} << R"(['X\U000f0001'])";
    // Being outside ASCII is no reason for an escape. The emoji takes two UTF-16 units in a
    // QString, so code that judged single units instead of whole code points would break this row.
    QTest::newRow("printable letters stay")
        << QStringList{QStringLiteral("ȘTEFAN 🚚 SRL")} << QStringLiteral("['ȘTEFAN 🚚 SRL']");
    QTest::newRow("empty list") << QStringList{} << "[]";
}

void TestSyncFacturi::candidate_list_form() {
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QCOMPARE(lista_candidati(names), text);
}

void TestSyncFacturi::copies_p_and_t_into_the_chosen_client() {
    Office office;
    const QString month = office.archive("facturi") + "/ALFA TRANS SRL/2024.07";
    put(month + "/P/f1.pdf", "incoming");
    // Only files directly in P are taken. The sub-folder and its file must leave no trace in the
    // destination.
    put(month + "/P/sub/ignored.pdf");
    QVERIFY(put(month + "/P/facturi.zip", zip_bytes({{"f2.xml", "xml"}})));
    put(month + "/T/f1.pdf", "outgoing");
    // A file beside P and T belongs to neither kind. No check names it, but the exact entry count
    // and the total of 3 would both change if it were copied.
    put(month + "/loose.pdf");
    // Both client names match the company, so the run has to choose one. Unlike the generic sync,
    // which copies into every match, this one fills only the chosen client.
    put_folder(office.dest() + "/ALFA TRANS EXPRES SRL");
    put_folder(office.dest() + "/ALFA TRANS SRL");

    office.run("facturi");

    const QString client = office.dest() + "/ALFA TRANS SRL/";
    QCOMPARE(contents(client + INTRARI + "f1.pdf"), QByteArray("incoming"));
    QCOMPARE(contents(client + IESIRI + "f1.pdf"), QByteArray("outgoing"));
    // An archive is unpacked into a folder named after it without its extension, so facturi.zip
    // with f2.xml gives facturi/f2.xml.
    QCOMPARE(contents(client + INTRARI + "facturi/f2.xml"), QByteArray("xml"));
    QVERIFY(!QFile::exists(client + INTRARI + "ignored.pdf"));
    QVERIFY(!QFile::exists(client + INTRARI + "sub"));
    QCOMPARE(tree(office.dest() + "/ALFA TRANS EXPRES SRL"), QStringList());

    const QStringList body = office.body("facturi");
    QCOMPARE(body.first(), QString("⚠️ [ALFA TRANS SRL] Potriviri multiple: ['ALFA TRANS SRL', "
                                   "'ALFA TRANS EXPRES SRL']. Ales: ALFA TRANS SRL"));
    // The same file name counts once for P and once for T, since each kind has its own destination
    // folder and f1.pdf in one doesn't hide f1.pdf in the other.
    QCOMPARE(body.count("✔️ [ALFA TRANS SRL] Copiat: f1.pdf"), 2);
    QCOMPARE(body.count("✔️ [ALFA TRANS SRL] Extras: facturi.zip → f2.xml"), 1);
    // Five entries: the multiple-match warning, two copies, one extraction and the company total.
    // The total is 3 because it counts the extracted file and not the archive.
    QCOMPARE(body.size(), 5);
    QCOMPARE(body.last(), QString("📊 [ALFA TRANS SRL] Total: 3 fișiere"));
    QVERIFY(office.log("facturi").contains("✅ TOTAL FACTURI COPIATE: 3"));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

void TestSyncFacturi::equal_scores_keep_the_listing_order() {
    Office office;
    put(office.archive("facturi") + "/ALFA BETA SRL/2024.07/P/f.pdf");
    // Both candidates share ALFA, BETA and SRL with the company and differ by one extra word, so
    // neither scores higher and the listing order has to decide.
    const QStringList candidates{"ALFA BETA TRANS SRL", "ALFA BETA GRUP SRL"};
    for (const QString& name : candidates) {
        put_folder(office.dest() + "/" + name);
    }
    // Read after the folders exist and before the run. The sync should meet the same order, so
    // listed.at(0) is the expected choice on whatever file system the test runs.
    const QStringList listed = in_listing_order(office.dest(), candidates);

    office.run("facturi");

    QCOMPARE(office.body("facturi").first(), "⚠️ [ALFA BETA SRL] Potriviri multiple: ['" +
                                                 listed.at(0) + "', '" + listed.at(1) +
                                                 "']. Ales: " + listed.at(0));
    QVERIFY(QFile::exists(office.dest() + "/" + listed.at(0) + "/" + INTRARI + "f.pdf"));
    QCOMPARE(tree(office.dest() + "/" + listed.at(1)), QStringList());
}

void TestSyncFacturi::best_score_chosen_whatever_the_listing_order() {
    Office office;
    put(office.archive("facturi") + "/ALFA BETA SRL/2024.07/P/f.pdf");
    // The candidates with their scores against ALFA BETA SRL. The listing decides the order
    // among equal scores and is unlikely to come sorted by score already.
    const QHash<QString, int> scores{{"ALFA BETA TRANS SRL", 3},
                                     {"ALFA BETA", 2},
                                     {"ALFA BETA SRL 12345678", 1000},
                                     {"ALFA BETA GRUP SRL", 3},
                                     {"ALFA BETA TRANS", 2}};
    const QString chosen = QStringLiteral("ALFA BETA SRL 12345678");
    // The keys of a QHash come in no fixed order, so the folders may be created in a different
    // order from run to run. The expectation is built from the real listing and doesn't depend on
    // it.
    for (const QString& name : scores.keys()) {
        put_folder(office.dest() + "/" + name);
    }
    const QStringList listed = in_listing_order(office.dest(), scores.keys());
    QStringList expected;
    // Goes from the highest score down and keeps the listing order within a score. If the listing
    // gave GRUP SRL, ALFA BETA, TRANS SRL, the numbered name and ALFA BETA TRANS, the result would
    // be the numbered name, GRUP SRL, TRANS SRL, ALFA BETA, ALFA BETA TRANS. The numbers serve
    // only to form these groups and are not compared with the scores the sync computes.
    for (const int score : {1000, 3, 2}) {
        for (const QString& name : listed) {
            if (scores.value(name) == score) {
                expected.append("'" + name + "'");
            }
        }
    }

    office.run("facturi");

    QCOMPARE(office.body("facturi").first(), "⚠️ [ALFA BETA SRL] Potriviri multiple: [" +
                                                 expected.join(", ") + "]. Ales: " + chosen);
    QVERIFY(QFile::exists(office.dest() + "/" + chosen + "/" + INTRARI + "f.pdf"));
    for (const QString& name : listed) {
        if (name != chosen) {
            QCOMPARE(tree(office.dest() + "/" + name), QStringList());
        }
    }
}

void TestSyncFacturi::multiple_match_is_logged_without_months() {
    Office office;
    // The only source month, 2024.07, lies before this limit, so the company has nothing to
    // process. The client is still matched first, which is why the warning appears with no total
    // or skip entry after it and the processed count stays 0.
    office.set("luna_minima_facturi", "2025.01");
    put(office.archive("facturi") + "/ALFA TRANS SRL/2024.07/P/f.pdf");
    put_folder(office.dest() + "/ALFA TRANS SRL");
    put_folder(office.dest() + "/ALFA TRANS EXPRES SRL");

    office.run("facturi");

    QCOMPARE(office.body("facturi"),
             QStringList({"⚠️ [ALFA TRANS SRL] Potriviri multiple: ['ALFA TRANS SRL', "
                          "'ALFA TRANS EXPRES SRL']. Ales: ALFA TRANS SRL"}));
    QVERIFY(office.log("facturi").contains("   Firme procesate (cu luni >= 2025.01): 0"));
}

void TestSyncFacturi::kinds_that_are_missing() {
    Office office;
    put(office.archive("facturi") + "/ABC SRL/2024.07/P/f.pdf");
    put(office.archive("facturi") + "/ABC SRL/2024.08/alt.pdf");  // neither P nor T
    // A plain file with a month's name still lets the company count as processed, hence the 2 in
    // the summary, but nothing can be copied from it. The generic sync differs here: it does not
    // count such a file as a month.
    put(office.archive("facturi") + "/GOL SRL/2024.07", "a file named like a month");
    put_folder(office.dest() + "/ABC SRL");
    put_folder(office.dest() + "/GOL SRL");

    office.run("facturi");

    // Entries of tree() that end in a slash are folders, so this filter leaves the files alone.
    QCOMPARE(tree(office.dest() + "/ABC SRL").filter(QRegularExpression("[^/]$")),
             QStringList({INTRARI + "f.pdf"}));
    // Destination folders are made only for a kind that exists in the source. July has no T and
    // August has neither kind, so the outgoing folder and the whole August folder must be absent.
    QVERIFY(!QFile::exists(office.dest() + "/ABC SRL/" + IESIRI));
    QVERIFY(!QFile::exists(office.dest() +
                           "/ABC SRL/03. Contabilitate/03. Acte primare/2024/8 - AUGUST"));
    QCOMPARE(tree(office.dest() + "/GOL SRL"), QStringList());
    const QStringList body = office.body("facturi");
    QVERIFY(body.contains("⏭️ [GOL SRL] Fișiere deja existente sau nimic de copiat"));
    QVERIFY(body.contains("📊 [ABC SRL] Total: 1 fișiere"));
    QVERIFY(office.log("facturi").contains("   Firme procesate (cu luni >= ): 2"));
}

void TestSyncFacturi::present_names_and_later_runs() {
    Office office;
    // The month may also be written with one digit; 2024.7 leads to the same "7 - IULIE" folder as
    // 2024.07.
    const QString month = office.archive("facturi") + "/ABC SRL/2024.7";
    put(month + "/P/factura.pdf", "source");
    put(month + "/T/noua.pdf");
    QVERIFY(put(month + "/T/arhiva.zip", zip_bytes({{"e.pdf", "e"}})));
    // Differs from the source name only in letter case. It must count as already present and keep
    // its content.
    put(office.dest() + "/ABC SRL/" + INTRARI + "FACTURA.PDF", "kept");

    office.run("facturi");
    QCOMPARE(contents(office.dest() + "/ABC SRL/" + INTRARI + "FACTURA.PDF"), QByteArray("kept"));
    // On a file system that ignores letter case QFile::exists would find FACTURA.PDF under this
    // spelling too, so the check uses has_entry instead.
    QVERIFY(!has_entry(office.dest() + "/ABC SRL/" + INTRARI + "factura.pdf"));
    QVERIFY(QFile::exists(office.dest() + "/ABC SRL/" + IESIRI + "arhiva/e.pdf"));
    // The two files are noua.pdf and the extracted e.pdf; factura.pdf was skipped.
    QVERIFY(office.body("facturi").contains("📊 [ABC SRL] Total: 2 fișiere"));

    office.clear_log("facturi");
    // Nothing changed in the source, so the second run must recognise both the copied file and the
    // unpacked archive, and log a single skip entry.
    office.run("facturi");
    QCOMPARE(office.body("facturi"),
             QStringList({"⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"}));
}

void TestSyncFacturi::kind_folder_cannot_be_created() {
    Office office;
    put(office.archive("facturi") + "/ABC SRL/2024.07/P/a.pdf");
    put(office.archive("facturi") + "/ABC SRL/2024.07/T/b.pdf");
    // A file where the first folder of both destination paths should be makes creating either
    // kind's folder fail.
    put(office.dest() + "/ABC SRL/03. Contabilitate", "a file in the way");

    office.run("facturi");

    // The message names the file in the way, not the deeper folder that was wanted. It is expected
    // twice, once for P and once for T: a failure on the first kind doesn't stop the second, and
    // the company still gets its closing entry.
    const QString error = "❌ [ABC SRL] Nu pot crea folder: [Errno 20] Not a directory: '" +
                          office.dest() + "/ABC SRL/03. Contabilitate'";
    QCOMPARE(os_neutral(office.body("facturi")),
             os_neutral(QStringList(
                 {error, error, "⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"})));
}

void TestSyncFacturi::general_failure_stop_and_disabled() {
    Office office;
    // A plain file used as the source folder exists but can't be listed, which ends the whole run
    // with an error. The log entry closes with the error type and message, while the status
    // carries only the message.
    put(office.root() + "/sursa");
    office.set("folder_facturi", (office.root() + "/sursa").toStdString());
    office.run("facturi");
    const QString entry = office.log("facturi").last();
    QVERIFY2(entry.startsWith("❌ Eroare generală: "), qPrintable(entry));
    QVERIFY(os_neutral(entry).endsWith(os_neutral("FileSystemError: [Errno 20] Not a directory: '" +
                                                  office.root() + "/sursa'\n")));
    QCOMPARE(os_neutral(office.statuses.last()),
             os_neutral("error: [Errno 20] Not a directory: '" + office.root() + "/sursa'"));

    // The same office serves the next two stages, so the source has to point back at the real
    // archive; otherwise the first error would come up again and hide the effect of the stop.
    office.set("folder_facturi", office.archive("facturi").toStdString());
    put(office.archive("facturi") + "/ABC SRL/2024.07/P/a.pdf");
    put_folder(office.dest() + "/ABC SRL");
    office.clear_log("facturi");
    office.statuses.clear();
    // With the flag already off, the run logs the stop before any company and copies nothing. A
    // stop is not an error, so the final status is still success.
    office.running = false;
    office.run("facturi");
    QCOMPARE(office.body("facturi"), QStringList({"⚠️ Sincronizare oprită"}));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));

    office.clear_log("facturi");
    office.statuses.clear();
    // An empty value switches the module off. Unlike a stopped run, a disabled one reports no
    // status and writes no log, not even the header.
    office.set("sync_facturi", "");
    office.run("facturi");
    QVERIFY(office.log("facturi").isEmpty());
    QVERIFY(office.statuses.isEmpty());
}

void TestSyncFacturi::dry_run_plans_without_touching_anything() {
    Office office;
    const QString month = office.archive("facturi") + "/ABC SRL/2024.07";
    put(month + "/P/f.pdf");
    QVERIFY(put(month + "/T/facturi.zip", zip_bytes({{"g.pdf", "g"}})));
    const QString intrari = office.dest() + "/ABC SRL/" + INTRARI;
    // A leftover temporary file under the name the copy routine would use for old.pdf. A dry run
    // must leave even this alone, so it is created before the tree is recorded.
    const QString stale = intrari + from_native(platform::temporary_name_for(to_native("old.pdf")));
    put(stale, "left by a crash");
    const QStringList before = tree(office.dest());
    RunOptions options;
    options.dry_run = true;
    QStringList plan;
    // The lambda holds plan by reference, so plan has to outlive the run.
    options.plan = [&](const QString& line) { plan.append(line); };

    office.run("facturi", options);

    // An archive is planned as one unpack step into its target folder, without a line for each
    // file inside.
    QCOMPARE(os_neutral(plan),
             os_neutral(QStringList({"copy " + month + "/P/f.pdf -> " + intrari + "f.pdf",
                                     "unpack " + month + "/T/facturi.zip -> " + office.dest() +
                                         "/ABC SRL/" + IESIRI + "facturi"})));
    QCOMPARE(tree(office.dest()), before);
    // The plan goes only to the callback and the log stays empty, but the statuses are reported as
    // in a real run.
    QVERIFY(office.log("facturi").isEmpty());
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncFacturi)
#include "test_sync_facturi.moc"
