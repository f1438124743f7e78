#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "support/office_fixture.h"

#include <QFile>
#include <QtTest>

#include <chrono>
#include <thread>
#include <vector>

using namespace arvesto;
using namespace arvesto::test;

namespace {

// Opens the log's header and closes its summary; HYPHENS does the reverse, closing the header and
// opening the summary.
const QString EQUALS = QString(60, QLatin1Char('='));
const QString HYPHENS = QString(40, QLatin1Char('-'));
// Where the source month 2024.07 lands below a client's folder. The closing slash lets tests
// append a name directly.
const QString MONTH = QStringLiteral("03. Contabilitate/04. Declaratii ANAF/2024/7 - IULIE/");

// The sub-folder of `folder` that the system lists first among `names`.
QString listed_first(const QString& folder, const QStringList& names) {
    std::vector<platform::DirEntry> entries;
    platform::FsError error;
    platform::list_directory(to_native(folder), entries, error);
    // The loop follows the listing, not `names`, so the result reflects the system's order however
    // the names are given. No match gives an empty string.
    for (const platform::DirEntry& entry : entries) {
        if (names.contains(from_native(entry.name))) {
            return from_native(entry.name);
        }
    }
    return {};
}

}  // namespace

class TestSyncDeclaratii : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reproduces_the_structure_in_every_match();
    void name_met_twice_in_a_month_data();
    void name_met_twice_in_a_month();
    void later_runs_skip_what_is_there();
    void header_and_summary();
    void month_entry_that_is_a_file();
    void destination_month_folder_cannot_be_created();
    void template_that_leaves_the_client_folder();
    void damaged_archive_recurs_at_every_run();
    void general_failures_data();
    void general_failures();
    void disabled_and_stopped();
    void dry_run_plans_copies_and_archives();
    void leftovers_of_a_crash_do_not_block_an_archive();
    void names_like_temporaries_are_documents();
    void archive_of_the_longest_name();
    void documents_being_written_wait_data();
    void documents_being_written_wait();
};

// One source client has two matching destinations, so every copy, unpacking and log line is
// expected twice. Nested and empty folders are mirrored, but of two files with the same name in
// the month only the first one met is copied.
void TestSyncDeclaratii::reproduces_the_structure_in_every_match() {
    Office office;
    const QString month = office.archive("declaratii") + "/ABC SRL 12345678/2024.07";
    // Each file holds its folder's name, so the content found in the destination tells which of
    // the two was copied.
    put(month + "/D112/recipisa.pdf", "D112");
    put(month + "/D300/recipisa.pdf", "D300");
    put(month + "/D300/rectificative/d300r.pdf");
    put_folder(month + "/gol");
    // The archive carries recipisa.pdf as well. Archive entries take no part in the month's set of
    // handled names, so this one is unpacked although a file of that name is copied too.
    QVERIFY(put(month + "/D394.zip",
                zip_bytes({{"d394.pdf", "d394"}, {"recipisa.pdf", "in archive"}})));
    put_folder(office.dest() + "/ABC SRL");
    put_folder(office.dest() + "/ABC CONSULT SRL 12345678");
    const QString first = listed_first(month, {"D112", "D300"});
    const QString second = first == "D112" ? "D300" : "D112";

    office.run("declaratii");

    const QStringList expected{MONTH + "D112/",
                               MONTH + "D300/",
                               MONTH + "D300/rectificative/",
                               MONTH + "D300/rectificative/d300r.pdf",
                               MONTH + "D394/",
                               MONTH + "D394/d394.pdf",
                               MONTH + "D394/recipisa.pdf",
                               MONTH + first + "/recipisa.pdf",
                               MONTH + "gol/"};
    for (const QString& client :
         {QStringLiteral("ABC SRL"), QStringLiteral("ABC CONSULT SRL 12345678")}) {
        // The last dot of the pattern asks for at least one character after the month's slash,
        // which drops the entry of the month folder itself.
        QStringList found =
            tree(office.dest() + "/" + client).filter(QRegularExpression("^03.*/2024/7 - IULIE/."));
        QStringList wanted = expected;
        wanted.sort();
        QCOMPARE(found, wanted);
        QCOMPARE(contents(office.dest() + "/" + client + "/" + MONTH + first + "/recipisa.pdf"),
                 first.toUtf8());
        QVERIFY(
            !QFile::exists(office.dest() + "/" + client + "/" + MONTH + second + "/recipisa.pdf"));
    }
    const QStringList body = office.body("declaratii");
    const QString firma = "ABC SRL 12345678";
    QCOMPARE(body.count("✔️ [" + firma + "] Copiat: recipisa.pdf"), 2);
    QCOMPARE(body.count("✔️ [" + firma + "] Copiat: d300r.pdf"), 2);
    QCOMPARE(body.count("✔️ [" + firma + "] Extras: D394.zip → d394.pdf"), 2);
    QCOMPARE(body.count("✔️ [" + firma + "] Extras: D394.zip → recipisa.pdf"), 2);
    // Two copies and two unpacked entries for each of two destinations make 8 lines, and the total
    // makes 9. The total adds up both destinations, hence 8 files.
    QCOMPARE(body.size(), 9);
    QCOMPARE(body.last(), "📊 [" + firma + "] Total: 8 fișiere");
    QVERIFY(office.log("declaratii").contains("✅ TOTAL DECLARAȚII COPIATE: 8"));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

void TestSyncDeclaratii::name_met_twice_in_a_month_data() {
    QTest::addColumn<QString>("first_outcome");
    QTest::newRow("first copied") << "copied";
    QTest::newRow("first present") << "present";
    QTest::newRow("first failed") << "failed";
    QTest::newRow("first an archive") << "archive";
}

// Puts one name in two folders of July and one of August, and varies what becomes of the first
// July file. The name counts as met once it is reached, whether copied, already there, failed or
// unpacked.
void TestSyncDeclaratii::name_met_twice_in_a_month() {
    QFETCH(QString, first_outcome);
    Office office;
    const QString company = office.archive("declaratii") + "/ABC SRL";
    // Both folders must exist before the listing that tells which one is visited first.
    put_folder(company + "/2024.07/D112");
    put_folder(company + "/2024.07/D300");
    const QString first = listed_first(company + "/2024.07", {"D112", "D300"});
    const QString second = first == "D112" ? "D300" : "D112";
    const bool archive = first_outcome == "archive";
    const QString fisier = archive ? "recipisa.zip" : "recipisa.pdf";
    const QByteArray content = archive ? zip_bytes({{"r.pdf", "r"}}) : QByteArray("x");
    QVERIFY(put(company + "/2024.07/" + first + "/" + fisier, content));
    QVERIFY(put(company + "/2024.07/" + second + "/" + fisier, content));
    QVERIFY(put(company + "/2024.08/" + second + "/" + fisier, content));
    put_folder(office.dest() + "/ABC SRL");
    const QString july = office.dest() + "/ABC SRL/" + MONTH;
    if (first_outcome == "present") {
        put(july + first + "/" + fisier, "kept");
    } else if (first_outcome == "failed") {
        // A folder where the copy's temporary file would go makes the copy fail.
        put_folder(july + first + "/" +
                   from_native(platform::temporary_name_for(to_native(fisier))) + "/x");
    }

    office.run("declaratii");

    // Whatever became of the first, the second is never handled for this destination.
    const QString placed = archive ? "recipisa" : fisier;
    QVERIFY(QFileInfo(july + second).isDir());
    QVERIFY(!QFile::exists(july + second + "/" + placed));
    // The next month starts with its own set of names.
    const QString august =
        office.dest() + "/ABC SRL/03. Contabilitate/04. Declaratii ANAF/2024/8 - AUGUST/";
    QVERIFY(QFile::exists(august + second + "/" + placed));
    const QStringList body = office.body("declaratii");
    const QString handled = archive ? "✔️ [ABC SRL] Extras: recipisa.zip → r.pdf"
                                    : "✔️ [ABC SRL] Copiat: recipisa.pdf";
    // The condition of ?: is the whole `||`. Copied or archive: one line for July's first and one
    // for August make 2. Present or failed: July adds no such line, so August's alone makes 1.
    QCOMPARE(body.count(handled), first_outcome == "copied" || archive ? 2 : 1);
    QCOMPARE(body.filter("❌ [ABC SRL] Eroare recipisa.pdf: ").size(),
             first_outcome == "failed" ? 1 : 0);
}

// A file already in the destination wins over the source, even under another letter case, and an
// unpacked archive is not unpacked again. The first run therefore reports only D300.zip.
void TestSyncDeclaratii::later_runs_skip_what_is_there() {
    Office office;
    const QString month = office.archive("declaratii") + "/ABC SRL/2024.07";
    put(month + "/a.pdf", "source");
    QVERIFY(put(month + "/D300.zip", zip_bytes({{"d300.pdf", "d300"}})));
    const QString dest_month = office.dest() + "/ABC SRL/" + MONTH;
    put(dest_month + "A.PDF", "kept");

    office.run("declaratii");
    QCOMPARE(contents(dest_month + "A.PDF"), QByteArray("kept"));
    // On a case-insensitive file system QFile::exists would answer for A.PDF too, which is why the
    // check goes through has_entry.
    QVERIFY(!has_entry(dest_month + "a.pdf"));
    QCOMPARE(office.body("declaratii"),
             QStringList({"✔️ [ABC SRL] Extras: D300.zip → d300.pdf",
                          "📊 [ABC SRL] Total: 1 fișiere"}));

    office.clear_log("declaratii");
    office.run("declaratii");
    QCOMPARE(office.body("declaratii"),
             QStringList({"⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"}));
    QVERIFY(office.log("declaratii").contains("✅ TOTAL DECLARAȚII COPIATE: 0"));
}

// FARA SRL has no folder in the destination, so one of the two source clients is processed and the
// other is listed. The test sets no minimum month, which leaves the text after `>=` empty.
void TestSyncDeclaratii::header_and_summary() {
    Office office;
    put_folder(office.archive("declaratii") + "/ABC SRL/2024.07");
    put_folder(office.archive("declaratii") + "/FARA SRL/2024.07");
    put_folder(office.dest() + "/ABC SRL");

    office.run("declaratii");

    const QStringList log = office.log("declaratii");
    QCOMPARE(log.mid(0, 8),
             QStringList(
                 {EQUALS, "🚀 SINCRONIZARE DECLARAȚII", "   Sursă: " + office.archive("declaratii"),
                  "   Destinație: " + office.dest(), "   Luna minimă: ", "   Firme în sursă: 2",
                  "   Foldere în destinație: 1", HYPHENS}));
    // The header ends with the same line of hyphens, so the summary is searched from the end.
    QCOMPARE(
        log.mid(log.lastIndexOf(HYPHENS)),
        QStringList({HYPHENS, "📈 REZUMAT DECLARAȚII:", "   Total firme în sursă: 2",
                     "   Firme procesate (cu luni >= ): 1", "   Firme fără folder în destinație: 1",
                     "", "⚠️ FIRME FĂRĂ DESTINAȚIE (1):", "   🚫 FARA SRL", "",
                     "✅ TOTAL DECLARAȚII COPIATE: 0", EQUALS}));
    // An empty source month still gets its folder in the destination, though the total stays 0.
    QVERIFY(QFileInfo(office.dest() + "/ABC SRL/" + MONTH).isDir());
}

// A file named like a month is passed over without an error and without a destination folder. The
// client still counts as processed.
void TestSyncDeclaratii::month_entry_that_is_a_file() {
    Office office;
    put(office.archive("declaratii") + "/ABC SRL/2024.07", "not a folder");
    put_folder(office.dest() + "/ABC SRL");

    office.run("declaratii");

    QCOMPARE(office.body("declaratii"),
             QStringList({"⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"}));
    QVERIFY(office.log("declaratii").contains("   Firme procesate (cu luni >= ): 1"));
    QCOMPARE(tree(office.dest()), QStringList({"ABC SRL/"}));
}

// Both entries of the destination root match the client, but the first is a file, so no month path
// can be built beneath it. The failure concerns that destination alone, and the other still gets
// its copy.
void TestSyncDeclaratii::destination_month_folder_cannot_be_created() {
    Office office;
    put(office.archive("declaratii") + "/ABC SRL/2024.07/a.pdf");
    put(office.dest() + "/ABC SRL", "a file named like the client");
    put_folder(office.dest() + "/ABC SRL 12345678");

    office.run("declaratii");

    const QStringList body = office.body("declaratii");
    QCOMPARE(body.size(), 3);  // the two destinations in the order the root lists them
    QVERIFY(os_neutral(body).contains(
        os_neutral("❌ [ABC SRL] Nu pot crea folder: [Errno 20] Not a directory: '" + office.dest() +
                   "/ABC SRL'")));
    QVERIFY(body.contains("✔️ [ABC SRL] Copiat: a.pdf"));
    QCOMPARE(body.at(2), QString("📊 [ABC SRL] Total: 1 fișiere"));
}

// From Z/ABC SRL two steps up lead to the folder that holds Z, so the month would land beside Z.
// The run has to log an error and create nothing, neither there nor in the client folder.
void TestSyncDeclaratii::template_that_leaves_the_client_folder() {
    Office office;
    office.set("dest_declaratii", "..\\..\\{AN_LUNA}");
    put(office.archive("declaratii") + "/ABC SRL/2024.07/a.pdf");
    put_folder(office.dest() + "/ABC SRL");

    office.run("declaratii");

    const QStringList body = office.body("declaratii");
    QCOMPARE(body.size(), 2);
    QVERIFY2(body.at(0).startsWith("❌ [ABC SRL] Nu pot crea folder: "), qPrintable(body.at(0)));
    QCOMPARE(tree(office.root() + "/Z"), QStringList({"ABC SRL/"}));
    QVERIFY(!QFile::exists(office.root() + "/2024"));
}

// An archive that cannot be opened leaves its target folder created but empty. An empty folder
// does not count as unpacked, so each run tries again and logs the same error.
void TestSyncDeclaratii::damaged_archive_recurs_at_every_run() {
    Office office;
    const QString month = office.archive("declaratii") + "/ABC SRL/2024.07";
    QVERIFY(put(month + "/D300.zip", "no archive inside"));
    put_folder(office.dest() + "/ABC SRL");

    for (int run = 0; run < 2; ++run) {
        office.clear_log("declaratii");
        office.run("declaratii");
        const QStringList body = office.body("declaratii");
        QCOMPARE(body.size(), 2);
        QCOMPARE(os_neutral(body.at(0)),
                 os_neutral("❌ [ABC SRL] Eroare D300.zip: [ZipError 19] Not a zip archive: '" +
                            month + "/D300.zip'"));
        QCOMPARE(tree(office.dest() + "/ABC SRL/" + MONTH + "D300"), QStringList());
        QVERIFY(QFileInfo(office.dest() + "/ABC SRL/" + MONTH + "D300").isDir());
    }
}

void TestSyncDeclaratii::general_failures_data() {
    QTest::addColumn<bool>("source_is_file");
    QTest::addColumn<QString>("kind_line");
    QTest::newRow("source is a file") << true << "FileSystemError: [Errno 20] Not a directory: '";
    QTest::newRow("month text") << false << "MonthTextError: month text '.07' is no whole number\n";
}

// These errors end the whole run, not just one client, so the entry is the last in the log and no
// summary follows, even though BETA SRL has a readable month.
void TestSyncDeclaratii::general_failures() {
    QFETCH(bool, source_is_file);
    QFETCH(QString, kind_line);
    Office office;
    if (source_is_file) {
        put(office.root() + "/sursa");
        office.set("folder_declaratii", (office.root() + "/sursa").toStdString());
    } else {
        // The extra leading zero shifts the month text: after five characters 2024.07 leaves 07,
        // while 02024.07 leaves .07.
        put(office.archive("declaratii") + "/ABC SRL/02024.07/a.pdf");
        put(office.archive("declaratii") + "/BETA SRL/2024.07/a.pdf");
        put_folder(office.dest() + "/ABC SRL");
        put_folder(office.dest() + "/BETA SRL");
    }

    office.run("declaratii");

    const QString entry = office.log("declaratii").last();
    QVERIFY2(entry.startsWith("❌ Eroare generală: "), qPrintable(entry));
    QVERIFY(entry.contains("sync_declaratii"));
    QVERIFY2(os_neutral(entry).contains(os_neutral("\n" + kind_line)), qPrintable(entry));
    QVERIFY(entry.endsWith("\n"));
    QCOMPARE(office.statuses.size(), 2);
    QVERIFY(office.statuses.at(1).startsWith("error: "));
    QVERIFY(!office.log("declaratii").contains("📈 REZUMAT DECLARAȚII:"));
}

// Two ways of doing no work. A disabled module leaves no trace in the log or the statuses; a
// stopped one still writes its header and summary, with 0 clients processed, and ends in success.
void TestSyncDeclaratii::disabled_and_stopped() {
    Office office;
    put(office.archive("declaratii") + "/ABC SRL/2024.07/a.pdf");
    put_folder(office.dest() + "/ABC SRL");
    office.set("sync_declaratii", false);
    office.run("declaratii");
    QVERIFY(office.log("declaratii").isEmpty());
    QVERIFY(office.statuses.isEmpty());

    office.set("sync_declaratii", true);
    office.running = false;
    office.run("declaratii");
    QCOMPARE(office.body("declaratii"), QStringList({"⚠️ Sincronizare oprită"}));
    QVERIFY(office.log("declaratii").contains("   Firme procesate (cu luni >= ): 0"));
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
    QCOMPARE(tree(office.dest()), QStringList({"ABC SRL/"}));
}

// A dry run hands each intended step to options.plan instead of the disk. Statuses are still
// reported, but the log and the destination stay as they were.
void TestSyncDeclaratii::dry_run_plans_copies_and_archives() {
    Office office;
    const QString month = office.archive("declaratii") + "/ABC SRL/2024.07";
    put(month + "/sub/a.pdf");
    put(month + "/D300.zip", zip_bytes({{"d300.pdf", "d300"}}));
    put_folder(office.dest() + "/ABC SRL");
    RunOptions options;
    options.dry_run = true;
    QStringList plan;
    options.plan = [&](const QString& line) { plan.append(line); };

    office.run("declaratii", options);

    const QString dest_month = office.dest() + "/ABC SRL/" + MONTH;
    // The month's own archive is planned before the file in its sub-folder, and the folders to be
    // created get no line.
    QCOMPARE(
        os_neutral(plan),
        os_neutral(QStringList({"unpack " + month + "/D300.zip -> " + dest_month + "D300",
                                "copy " + month + "/sub/a.pdf -> " + dest_month + "sub/a.pdf"})));
    QCOMPARE(tree(office.dest()), QStringList({"ABC SRL/"}));
    QVERIFY(office.log("declaratii").isEmpty());
    QCOMPARE(office.statuses, QStringList({"running", "success"}));
}

// What a crash left in the target folder: a sub-folder holding only the temporary of an entry
// cut short. A dry run plans the unpacking and changes nothing.
void TestSyncDeclaratii::leftovers_of_a_crash_do_not_block_an_archive() {
    Office office;
    const QString month = office.archive("declaratii") + "/ABC SRL/2024.07";
    QVERIFY(
        put(month + "/D112.zip", zip_bytes({{"d112.pdf", "d112"}, {"anexe/anexa.pdf", "anexa"}})));
    const QString target = office.dest() + "/ABC SRL/" + MONTH + "D112";
    const QString cut_short = from_native(platform::temporary_name_for(to_native("anexa.pdf")));
    QVERIFY(put(target + "/anexe/" + cut_short, "cut short"));

    RunOptions dry;
    dry.dry_run = true;
    QStringList plan;
    dry.plan = [&](const QString& line) { plan.append(line); };
    office.run("declaratii", dry);
    QCOMPARE(os_neutral(plan),
             os_neutral(QStringList({"unpack " + month + "/D112.zip -> " + target})));
    QCOMPARE(tree(target), QStringList({"anexe/", "anexe/" + cut_short}));

    office.run("declaratii");
    QCOMPARE(tree(target), QStringList({"anexe/", "anexe/anexa.pdf", "d112.pdf"}));
    QCOMPARE(contents(target + "/anexe/anexa.pdf"), QByteArray("anexa"));
    QStringList body = office.body("declaratii");
    body.sort();
    QCOMPARE(body, QStringList({"✔️ [ABC SRL] Extras: D112.zip → anexe/anexa.pdf",
                                "✔️ [ABC SRL] Extras: D112.zip → d112.pdf",
                                "📊 [ABC SRL] Total: 2 fișiere"}));

    office.clear_log("declaratii");
    office.run("declaratii");
    QCOMPARE(office.body("declaratii"),
             QStringList({"⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"}));
}

// How a document is being written while the run goes on.
enum class Writing {
    growing,    // appended in 64 KB steps, as a tax tool or a download writes it
    rewritten,  // rewritten in place, of the same size
    archive_rewritten,
};

void TestSyncDeclaratii::documents_being_written_wait_data() {
    QTest::addColumn<int>("writing");
    QTest::newRow("growing in 64 KB steps") << int(Writing::growing);
    QTest::newRow("rewritten in place") << int(Writing::rewritten);
    QTest::newRow("archive rewritten in place") << int(Writing::archive_rewritten);
}

// A document written while the run goes on never arrives under its name unless whole: the run
// leaves it, says so (no transfer, no failure for the statistics), and a later cycle copies
// the finished one.
void TestSyncDeclaratii::documents_being_written_wait() {
    QFETCH(int, writing);
    const auto how = static_cast<Writing>(writing);
    Office office;
    const QString month = office.archive("declaratii") + "/ABC SRL/2024.07";
    const QString dest_month = office.dest() + "/ABC SRL/" + MONTH;
    put_folder(office.dest() + "/ABC SRL");
    const QByteArray step(64 * 1024, 'a');
    const QByteArray old_archive = zip_bytes({{"d300.pdf", QByteArray(64 * 1024, 'o')}});
    const QByteArray new_archive = zip_bytes({{"d300.pdf", QByteArray(64 * 1024, 'n')}});
    const bool archive = how == Writing::archive_rewritten;
    const QString name = archive ? QStringLiteral("D300.zip") : QStringLiteral("decont.pdf");
    const QString source = month + "/" + name;
    put(source, archive ? old_archive : step);
    QByteArray whole;

    // The writer is at work once the run has begun: while it looks at the company.
    const auto write_in_place = [&](const QByteArray& content) {
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(content), content.size());
    };
    RunOptions options;
    options.workers = 1;  // the company begins after the progress call, not before it
    options.progress = [&](const QString&, int, int, int) {
        // Past the coarse tick of the file system's clock that the run's start fell in.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        switch (how) {
            case Writing::growing: {
                QFile file(source);
                QVERIFY(file.open(QIODevice::Append));
                QCOMPARE(file.write(step), step.size());
                break;
            }
            case Writing::rewritten:
                write_in_place(QByteArray(step.size(), 'b'));
                break;
            case Writing::archive_rewritten:
                write_in_place(new_archive);
                break;
        }
    };
    office.run("declaratii", options);

    QCOMPARE(
        office.body("declaratii"),
        QStringList({"⚠️ [ABC SRL] În curs de scriere, reluat la ciclul următor: " + name,
                     "⏭️ [ABC SRL] Fișiere deja existente sau nimic de copiat"}));
    QVERIFY(office.log("declaratii").contains("✅ TOTAL DECLARAȚII COPIATE: 0"));
    const QStringList left = tree(dest_month);
    QVERIFY2(left.isEmpty() || left == QStringList({"D300/"}), qPrintable(left.join(", ")));

    // The writer finishes before the next cycle, which copies the whole document.
    if (how == Writing::growing) {
        QFile file(source);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(step), step.size());
    }
    whole = contents(source);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    office.clear_log("declaratii");
    office.run("declaratii");
    if (archive) {
        QCOMPARE(contents(dest_month + "D300/d300.pdf"), QByteArray(64 * 1024, 'n'));
    } else {
        QCOMPARE(contents(dest_month + name), whole);
    }
    QCOMPARE(office.body("declaratii").size(), 2);
}

// Entries of an archive and files of a source named like the program's temporaries are
// documents: copied and unpacked, counted once, kept by the next runs, and an archive of only
// such entries is not unpacked again.
void TestSyncDeclaratii::names_like_temporaries_are_documents() {
    Office office;
    const QString month = office.archive("declaratii") + "/ABC SRL/2024.07";
    QVERIFY(put(
        month + "/D112.zip",
        zip_bytes({{"real.pdf", "real"}, {".~arv~mixed/x.pdf", "x"}, {".~arv~other/y.pdf", "y"}})));
    QVERIFY(put(month + "/D300.zip", zip_bytes({{".~arv~only/z.pdf", "z"}})));
    QVERIFY(put(month + "/.~arvdoc.pdf", "a document"));
    QVERIFY(put(month + "/D394/.~arv~sub/w.pdf", "w"));
    put_folder(office.dest() + "/ABC SRL");
    const QString dest = office.dest() + "/ABC SRL/" + MONTH;
    QStringList expected{".~arvdoc.pdf",
                         "D112/",
                         "D112/.~arv~mixed/",
                         "D112/.~arv~mixed/x.pdf",
                         "D112/.~arv~other/",
                         "D112/.~arv~other/y.pdf",
                         "D112/real.pdf",
                         "D300/",
                         "D300/.~arv~only/",
                         "D300/.~arv~only/z.pdf",
                         "D394/",
                         "D394/.~arv~sub/",
                         "D394/.~arv~sub/w.pdf"};
    expected.sort();

    office.run("declaratii");
    QCOMPARE(tree(dest), expected);
    QCOMPARE(office.log("declaratii").filter("Extras").size(), 4);
    QCOMPARE(office.log("declaratii").filter("Copiat").size(), 2);

    for (int later = 0; later < 2; ++later) {
        office.clear_log("declaratii");
        office.run("declaratii");
        QCOMPARE(tree(dest), expected);
        QCOMPARE(office.log("declaratii").filter(QRegularExpression("Extras|Copiat")),
                 QStringList());
    }
}

// An archive whose name has as many bytes as a name may have is unpacked: its staging folder
// is no longer than its target's name.
void TestSyncDeclaratii::archive_of_the_longest_name() {
    Office office;
    const QString month = office.archive("declaratii") + "/ABC SRL/2024.07";
    put_folder(office.dest() + "/ABC SRL");
    const QString dest = office.dest() + "/ABC SRL/" + MONTH;
    QStringList expected;
    for (const int bytes : {250, 255}) {
        // Two-byte letters and one one-byte letter, to the byte count with ".zip".
        const QString stem = QString(bytes / 2 - 2, QChar(0x0103)) + QString(bytes % 2, 'x');
        QCOMPARE(stem.toUtf8().size() + 4, bytes);
        QVERIFY(put(month + "/" + stem + ".zip", zip_bytes({{"a.pdf", "a"}})));
        expected << stem + "/" << stem + "/a.pdf";
    }
    expected.sort();

    office.run("declaratii");
    QCOMPARE(tree(dest), expected);
    QCOMPARE(office.log("declaratii").filter("Extras").size(), 2);
    QCOMPARE(office.log("declaratii").filter("❌"), QStringList());
}

QTEST_GUILESS_MAIN(TestSyncDeclaratii)
#include "test_sync_declaratii.moc"
