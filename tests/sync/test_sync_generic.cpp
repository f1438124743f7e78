/*
 * Exercises the sync shared by the spv and etransport modules: PDFs found at any depth below a
 * company's month folder are copied, without their sub-folders, into every matching client. A test
 * fills an office's archive and destination, changes settings where needed, calls office.run with
 * the module name, and then checks the files, the log and the statuses. The statuses tell whether
 * the run finished or ended early, and the log's exact size often shows how far it got. Offices
 * are not shared between tests, so a test can break its own settings freely.
 */
#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "support/office_fixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <vector>

using namespace arvesto;
using namespace arvesto::test;

namespace {

const QString EQUALS = QString(60, QLatin1Char('='));
const QString HYPHENS = QString(40, QLatin1Char('-'));
// The destination for source month 2024.07 with the office's default spv settings, ending in a
// slash so that file names can be appended.
const QString SPV_MONTH = QStringLiteral("03. Contabilitate/05. SPV/2024/7 - IULIE/");

}  // namespace

class TestSyncGeneric : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copies_pdfs_flat_into_every_match();
    void second_run_copies_nothing();
    void present_names_ignore_letter_case();
    void walk_is_depth_first();
    void header_and_summary_with_empty_starting_month();
    void companies_without_destination_or_months();
    void etransport_uses_its_own_keys();
    void source_missing_or_empty_data();
    void source_missing_or_empty();
    void destination_root_unlistable();
    void source_that_is_a_file_ends_the_run();
    void month_text_that_is_no_number_ends_the_run();
    void disabled_module_does_nothing();
    void stop_at_a_company_boundary();
    void copy_failure_is_logged_and_retried_for_a_later_name();
    void links_to_folders_are_not_followed();
    void destination_entry_that_is_a_file();
    void dry_run_plans_without_touching_anything();
};

void TestSyncGeneric::copies_pdfs_flat_into_every_match() {
    Office office;
    const QString month = office.archive("spv") + "/ABC SRL 12345678/2024.07";
    // Three PDFs but two distinct names. The file in the month folder itself is met before those
    // in sub-folders, so "root x" wins and D300/x.pdf is skipped as already present.
    put(month + "/x.pdf", "root x");
    put(month + "/D300/x.pdf", "sub x");
    // The extension is matched without regard to letter case, and the copy keeps the original
    // spelling.
    put(month + "/D300/adanc/y.PDF", "y");
    // Neither the XML nor the archive is copied; this sync takes PDFs only and doesn't unpack.
    put(month + "/a.xml");
    put(month + "/arhiva.zip");
    put_folder(office.dest() + "/ABC SRL");
    // Both spellings match the company, one without its number and one with dots in SRL, and both
    // clients must receive the files.
    put_folder(office.dest() + "/ABC S.R.L. 12345678");

    office.run("spv");

    const QStringList expected_files{SPV_MONTH + "x.pdf", SPV_MONTH + "y.PDF"};
    for (const QString& client :
         {QStringLiteral("ABC SRL"), QStringLiteral("ABC S.R.L. 12345678")}) {
        // Folders end in a slash in tree(), so the filter keeps files only. Comparing the full
        // list also proves that D300 and adanc were not recreated.
        const QStringList files =
            tree(office.dest() + "/" + client).filter(QRegularExpression("[^/]$"));
        QCOMPARE(files, expected_files);
        QCOMPARE(contents(office.dest() + "/" + client + "/" + SPV_MONTH + "x.pdf"),
                 QByteArray("root x"));
    }
    const QStringList body = office.body("spv");
    QCOMPARE(body.count("✔️ [ABC SRL 12345678] Copiat: x.pdf"), 2);
    QCOMPARE(body.count("✔️ [ABC SRL 12345678] Copiat: y.PDF"), 2);
    // Two files in two clients make four copy entries, and the company total is the fifth. Totals
    // count copies and not source files, hence 4.
    QCOMPARE(body.size(), 5);
    QCOMPARE(body.last(), QString("📊 [ABC SRL 12345678] Total: 4 fișiere"));
    QVERIFY(office.log("spv").contains("✅ TOTAL SPV COPIATE: 4"));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

void TestSyncGeneric::second_run_copies_nothing() {
    Office office;
    put(office.archive("spv") + "/ABC SRL/2024.07/notificare.pdf");
    put_folder(office.dest() + "/ABC SRL");
    office.run("spv");
    QCOMPARE(office.body("spv"), QStringList({"✔️ [ABC SRL] Copiat: notificare.pdf",
                                              "📊 [ABC SRL] Total: 1 fișiere"}));
    // Without this the entries of the first run would still be in the log and the exact comparison
    // below would fail.
    office.clear_log("spv");
    office.run("spv");
    QCOMPARE(office.body("spv"),
             QStringList({"⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"}));
    QVERIFY(office.log("spv").contains("✅ TOTAL SPV COPIATE: 0"));
}

void TestSyncGeneric::present_names_ignore_letter_case() {
    Office office;
    const QString month = office.archive("spv") + "/ABC SRL/2024.07";
    put(month + "/a.pdf", "new");
    // The two spellings lie in different folders so that the source can also be built on a file
    // system that ignores letter case. The capital Ä shows that the comparison must fold letters
    // beyond ASCII.
    put(month + "/sub/Ärger.pdf", "first");
    put(month + "/sub/deeper/ärger.PDF", "second");
    const QString dest_month = office.dest() + "/ABC SRL/" + SPV_MONTH;
    put(dest_month + "A.PDF", "kept");

    office.run("spv");

    QCOMPARE(contents(dest_month + "A.PDF"), QByteArray("kept"));
    QVERIFY(!has_entry(dest_month + "a.pdf"));
    // The shallower file is copied first and its name then counts as present, so the deeper one is
    // skipped even though the destination held neither at the start.
    QCOMPARE(contents(dest_month + "Ärger.pdf"), QByteArray("first"));
    QVERIFY(!has_entry(dest_month + "ärger.PDF"));
    QCOMPARE(office.body("spv"),
             QStringList({"✔️ [ABC SRL] Copiat: Ärger.pdf", "📊 [ABC SRL] Total: 1 fișiere"}));
}

void TestSyncGeneric::walk_is_depth_first() {
    Office office;
    const QString month = office.archive("spv") + "/ABC SRL/2024.07";
    // The two folders have to exist, and be alone in the month, before the listing below:
    // entries.at(0) and at(1) are then exactly these two, in the order the walk will meet them.
    put_folder(month + "/A");
    put_folder(month + "/B");
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    QVERIFY(platform::list_directory(to_native(month), entries, error));
    const QString first = from_native(entries.at(0).name);
    const QString second = from_native(entries.at(1).name);
    // The first sub-folder is walked completely, its own sub-folders included, before the next.
    put(month + "/" + first + "/adanc/n.pdf", "deep in the first");
    // Both files are called n.pdf, so only the first one met is copied. A walk level by level
    // would reach this one first, as it lies one level higher than the other; the expected content
    // therefore tells the two walks apart.
    put(month + "/" + second + "/n.pdf", "top of the second");
    put_folder(office.dest() + "/ABC SRL");

    office.run("spv");

    QCOMPARE(contents(office.dest() + "/ABC SRL/" + SPV_MONTH + "n.pdf"),
             QByteArray("deep in the first"));
}

void TestSyncGeneric::header_and_summary_with_empty_starting_month() {
    Office office;
    // The month number is not limited to 12, so this counts as a month folder and the company as
    // processed.
    put_folder(office.archive("spv") + "/ABC SRL/2024.13");
    put_folder(office.archive("spv") + "/2022.08");  // a month folder at the top is no company
    put_folder(office.dest() + "/ABC SRL");
    // The destination count covers entries of any kind, so this file and the client folder make 2.
    put(office.dest() + "/note.txt");

    office.run("spv");

    // The whole log, line by line. The first five lines are written before the source is looked
    // at, which other tests rely on when they check the log's size. With no starting month set,
    // its value is simply left blank in the header and in the summary.
    const QStringList expected{
        EQUALS,
        "🚀 SINCRONIZARE SPV",
        "   Sursă: " + office.archive("spv"),
        "   Destinație: " + office.dest(),
        "   Luna minimă: ",
        "   Firme în sursă: 1",
        "   Foldere în destinație: 2",
        HYPHENS,
        "⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat",
        HYPHENS,
        "📈 REZUMAT SPV:",
        "   Total firme în sursă: 1",
        "   Firme procesate (cu luni >= ): 1",
        "   Firme fără folder în destinație: 0",
        "",
        "✅ TOTAL SPV COPIATE: 0",
        EQUALS,
    };
    QCOMPARE(office.log("spv"), expected);
    // A month without documents still gets its folder; month 13 has no name.
    QVERIFY(QFileInfo(office.dest() + "/ABC SRL/03. Contabilitate/05. SPV/2024/13 - NECUNOSCUTA")
                .isDir());
}

void TestSyncGeneric::companies_without_destination_or_months() {
    Office office;
    office.set("luna_minima_spv", "2024.07");
    put(office.archive("spv") + "/FARA CLIENT SRL/2024.07/a.pdf");
    // Each of the two months of this company fails for a different reason, so it has a destination
    // but is neither processed nor listed as lacking a folder.
    put(office.archive("spv") + "/VECHE SRL/2024.06/a.pdf");  // before the starting month
    put(office.archive("spv") + "/VECHE SRL/2024.08");        // a file, not a month folder
    put_folder(office.dest() + "/VECHE SRL");

    office.run("spv");

    // A company without a client folder gets no entry of its own during the run; it shows up only
    // in the summary.
    QCOMPARE(office.body("spv"), QStringList());
    const QStringList log = office.log("spv");
    // The same line of hyphens closes the header and opens the summary, so the last one marks
    // where the summary starts.
    const QStringList summary = log.mid(log.lastIndexOf(HYPHENS));
    QCOMPARE(summary, QStringList({HYPHENS, "📈 REZUMAT SPV:", "   Total firme în sursă: 2",
                                   "   Firme procesate (cu luni >= 2024.07): 0",
                                   "   Firme fără folder în destinație: 1", "",
                                   "⚠️ FIRME FĂRĂ DESTINAȚIE (1):", "   🚫 FARA CLIENT SRL",
                                   "", "✅ TOTAL SPV COPIATE: 0", EQUALS}));
    // No folder is created for a company without a match, nor a month folder for one without
    // usable months.
    QCOMPARE(tree(office.dest()), QStringList({"VECHE SRL/"}));
}

void TestSyncGeneric::etransport_uses_its_own_keys() {
    Office office;
    office.set("dest_etransport", "Transport");  // no marker: year and month go at the end
    put(office.archive("etransport") + "/ABC SRL/2024.7/cmr.pdf");
    put_folder(office.dest() + "/ABC SRL");

    office.run("etransport");

    QVERIFY(QFile::exists(office.dest() + "/ABC SRL/Transport/2024/7 - IULIE/cmr.pdf"));
    const QStringList log = office.log("etransport");
    QCOMPARE(log.at(1), QString("🚀 SINCRONIZARE ETRANSPORT"));
    QVERIFY(log.contains("📈 REZUMAT ETRANSPORT:"));
    QVERIFY(log.contains("✅ TOTAL ETRANSPORT COPIATE: 1"));
    QVERIFY(office.log("spv").isEmpty() ||
            !office.log("spv").contains("🚀 SINCRONIZARE ETRANSPORT"));
}

void TestSyncGeneric::source_missing_or_empty_data() {
    // Rows are built before the test function creates its office, so the root isn't known yet and
    // is filled in by the test.
    QTest::addColumn<QString>("source");  // "@" stands for the office's root
    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << "/nu/exista/deloc";
    QTest::newRow("link that leads nowhere") << "@/legatura";
}

void TestSyncGeneric::source_missing_or_empty() {
    QFETCH(QString, source);
    Office office;
    // Has no effect on the rows without the placeholder.
    source.replace("@", office.root());
    if (source.endsWith("/legatura")) {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shell shortcut on Windows, a plain file and not a link");
#endif
        // The link itself exists but its target was never created. Such a source must be treated
        // like a missing one.
        QVERIFY(QFile::link(office.root() + "/nu-exista", source));
    }
    office.set("folder_spv", source.toStdString());
    office.run("spv");
    const QStringList log = office.log("spv");
    // Five header lines and the error: the run ends before it counts companies. The log names the
    // source, whereas the status has a fixed text that also covers an empty setting.
    QCOMPARE(log.size(), 6);
    QCOMPARE(log.last(), "❌ Folder sursă nu există: " + source);
    QCOMPARE(office.statuses,
             QStringList({"running", "error: Folder neconfigurat sau inexistent"}));
}

void TestSyncGeneric::destination_root_unlistable() {
    // An unset destination and a missing one must end the same way, with the system's "no such
    // file" error, number 2. A fresh office per value keeps the log of one from mixing with the
    // other.
    for (const QString& dest : {QString(), QStringLiteral("/nu/exista/Z")}) {
        Office office;
        put_folder(office.archive("spv") + "/ABC SRL/2024.07");
        office.set("folder_dest", dest.toStdString());
        office.run("spv");
        const QStringList log = office.log("spv");
        // One line more than for a missing source, because the companies are counted before the
        // destination is listed.
        QCOMPARE(log.size(), 7);
        QCOMPARE(log.at(5), QString("   Firme în sursă: 1"));
        QVERIFY2(log.at(6).startsWith("❌ Nu pot accesa destinația: " + os_error_prefix(2)),
                 qPrintable(log.at(6)));
        QCOMPARE(office.statuses, QStringList({"running", "error: Eroare acces destinație"}));
    }
}

void TestSyncGeneric::source_that_is_a_file_ends_the_run() {
    Office office;
    const QString file = office.root() + "/sursa.txt";
    // The path exists, so it passes the check for a missing source and fails only when it is
    // listed. That takes the route for unexpected errors, whose entry also says which call was
    // running.
    put(file);
    office.set("folder_spv", file.toStdString());
    office.run("spv");
    const QStringList log = office.log("spv");
    QCOMPARE(log.size(), 6);
    const QString entry = log.last();
    QVERIFY2(entry.startsWith("❌ Eroare: "), qPrintable(entry));
    QVERIFY(entry.contains("sync_generic(spv)"));
    // The log entry ends with the error type, the message and a line break; the status below has
    // the message alone.
    QVERIFY(os_neutral(entry).endsWith(
        os_neutral("FileSystemError: [Errno 20] Not a directory: '" + file + "'\n")));
    QCOMPARE(
        os_neutral(office.statuses),
        os_neutral(QStringList({"running", "error: [Errno 20] Not a directory: '" + file + "'"})));
}

void TestSyncGeneric::month_text_that_is_no_number_ends_the_run() {
    Office office;
    // The name is accepted as a month folder, but its month part can't be read as a number. The
    // message fits a split by position: after four characters for the year and one separator,
    // "2024.07" leaves "07" while "02024.07" leaves ".07".
    put(office.archive("spv") + "/ABC SRL/02024.07/a.pdf");
    put_folder(office.dest() + "/ABC SRL");
    office.run("spv");
    const QString entry = office.log("spv").last();
    QVERIFY2(entry.startsWith("❌ Eroare: "), qPrintable(entry));
    // The entry must name the company and the month folder, as the message alone wouldn't tell
    // where the bad name is.
    QVERIFY(entry.contains("'ABC SRL'"));
    QVERIFY(entry.contains("'02024.07'"));
    QVERIFY(entry.endsWith("MonthTextError: month text '.07' is no whole number\n"));
    QCOMPARE(office.statuses,
             QStringList({"running", "error: month text '.07' is no whole number"}));
    // The error ends the whole run and not just this company, so no summary is written.
    QVERIFY(!office.log("spv").contains("📈 REZUMAT SPV:"));
}

void TestSyncGeneric::disabled_module_does_nothing() {
    // Settings can hold values of several types. False, empty text, null, zero, an empty array and
    // an empty object must all count as off.
    const QList<SettingValue> off{
        false, "", nullptr, 0, SettingValue::array(), SettingValue::object()};
    for (const SettingValue& value : off) {
        Office office;
        put(office.archive("spv") + "/ABC SRL/2024.07/a.pdf");
        put_folder(office.dest() + "/ABC SRL");
        office.set("sync_spv", value);
        office.run("spv");
        // No header and no status: a disabled module must leave no sign that it was called.
        QVERIFY(office.log("spv").isEmpty());
        QVERIFY(office.statuses.isEmpty());
        QCOMPARE(tree(office.dest()), QStringList({"ABC SRL/"}));
    }
}

void TestSyncGeneric::stop_at_a_company_boundary() {
    Office office;
    for (const QString& firma : {QStringLiteral("ALFA SRL"), QStringLiteral("BETA SRL")}) {
        put(office.archive("spv") + "/" + firma + "/2024.07/a.pdf");
        put_folder(office.dest() + "/" + firma);
    }
    // One company at a time, so that the stop falls between the two (stops while companies
    // are worked on at once: test_parallel_runs).
    RunOptions options;
    options.workers = 1;
    QList<int> seen;
    // A failed QCOMPARE in here returns from the lambda only. The test is marked as failed, but
    // the run carries on.
    options.progress = [&](const QString& module, int i, int n, int copied) {
        QCOMPARE(module, QString("spv"));
        QCOMPARE(n, 2);
        seen.append(i);
        // Progress is reported when a company begins, so at 2 the first company is finished and
        // its one file counted. The flag is read after this call, which keeps the second company
        // from being started.
        if (i == 2) {
            QCOMPARE(copied, 1);
            office.running = false;
        }
    };
    office.run("spv", options);

    QCOMPARE(seen, QList<int>({1, 2}));
    const QStringList body = office.body("spv");
    // The copy and the total of the first company, then the stop. The file count in the summary
    // still includes what was copied before it.
    QCOMPARE(body.size(), 3);
    QCOMPARE(body.at(2), QString("⚠️ Sincronizare oprită"));
    QVERIFY(office.log("spv").contains("✅ TOTAL SPV COPIATE: 1"));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));

    // A run that begins after the stop goes through no company at all.
    office.clear_log("spv");
    office.statuses.clear();
    // The flag is still false from the first run, and that is what this part depends on.
    office.run("spv");
    QCOMPARE(office.body("spv"), QStringList({"⚠️ Sincronizare oprită"}));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

void TestSyncGeneric::copy_failure_is_logged_and_retried_for_a_later_name() {
    Office office;
    const QString month = office.archive("spv") + "/ABC SRL/2024.07";
    put(month + "/notificare.pdf");
    put(month + "/sub/notificare.pdf", "later");
    const QString dest_month = office.dest() + "/ABC SRL/" + SPV_MONTH;
    // A folder where the copy's temporary file would go makes every copy of that name fail.
    const QString blocker =
        dest_month + from_native(platform::temporary_name_for(to_native("notificare.pdf")));
    // The inner folder keeps the blocker from being empty, so neither a plain removal nor a rename
    // onto it can clear the way for the copy.
    put_folder(blocker + "/x");

    office.run("spv");

    const QStringList body = office.body("spv");
    // Two failed attempts and the closing entry. A name joins the present ones only once its copy
    // succeeds; if it were added earlier, the second file would be skipped without a try.
    QCOMPARE(body.size(), 3);
    QVERIFY2(body.at(0).startsWith("❌ [ABC SRL] Eroare notificare.pdf: " + os_error_prefix()),
             qPrintable(body.at(0)));
    QCOMPARE(body.at(1), body.at(0));  // tried again for the second file of that name
    QCOMPARE(body.at(2), QString("⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"));
    QVERIFY(!QFile::exists(dest_month + "notificare.pdf"));
    // Failed copies are reported in the log alone and don't turn the run into an error.
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

void TestSyncGeneric::links_to_folders_are_not_followed() {
    Office office;
    const QString month = office.archive("spv") + "/ABC SRL/2024.07";
    put(office.root() + "/elsewhere/outside.pdf");
    put_folder(month);
    // The PDF can be reached only through this link. Following links could also lead the walk
    // outside the archive or round in a circle.
    QVERIFY(QFile::link(office.root() + "/elsewhere", month + "/link"));
    put_folder(office.dest() + "/ABC SRL");

    office.run("spv");

    QVERIFY(!QFile::exists(office.dest() + "/ABC SRL/" + SPV_MONTH + "outside.pdf"));
    QCOMPARE(office.body("spv"),
             QStringList({"⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"}));
}

void TestSyncGeneric::destination_entry_that_is_a_file() {
    Office office;
    put(office.archive("spv") + "/ABC SRL/2024.07/a.pdf");
    // The name fits the company best, but a file can't receive documents. It must be passed over
    // without an error while the folder with the number is still used.
    put(office.dest() + "/ABC SRL", "a file");
    put_folder(office.dest() + "/ABC SRL 12345678");

    office.run("spv");

    QVERIFY(QFile::exists(office.dest() + "/ABC SRL 12345678/" + SPV_MONTH + "a.pdf"));
    QCOMPARE(office.body("spv"),
             QStringList({"✔️ [ABC SRL] Copiat: a.pdf", "📊 [ABC SRL] Total: 1 fișiere"}));
}

void TestSyncGeneric::dry_run_plans_without_touching_anything() {
    Office office;
    const QString month = office.archive("spv") + "/ABC SRL/2024.07";
    put(month + "/a.pdf");
    // Differs from the first file only in case and depth. The plan has a single line, so planned
    // names have to count as present just as copied ones do in a real run.
    put(month + "/sub/A.pdf");
    put_folder(office.dest() + "/ABC SRL");
    RunOptions options;
    options.dry_run = true;
    QStringList plan;
    options.plan = [&](const QString& line) { plan.append(line); };

    office.run("spv", options);

    const QString dest_month = office.dest() + "/ABC SRL/03. Contabilitate/05. SPV/2024/7 - IULIE";
    QCOMPARE(os_neutral(plan),
             os_neutral(QStringList({"copy " + month + "/a.pdf -> " + dest_month + "/a.pdf"})));
    // A real run creates the month folder even when there is nothing to copy; a dry run must not
    // create it either.
    QCOMPARE(tree(office.dest()), QStringList({"ABC SRL/"}));
    QVERIFY(office.log("spv").isEmpty());
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

QTEST_GUILESS_MAIN(TestSyncGeneric)
#include "test_sync_generic.moc"
