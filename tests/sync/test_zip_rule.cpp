#include "platform/file_ops.h"
#include "platform/native_path.h"
#include "support/office_fixture.h"
#include "support/sync_cli.h"
#include "sync/run_output.h"
#include "sync/zip_rule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <optional>

using namespace arvesto;
using namespace arvesto::test;

namespace {

struct Unpacked {
    std::optional<QString> error;
    int copied = 0;  // files counted as extracted
};

// The ZIP rule applied to `archive` for the company ABC SRL, with `dest` as the folder the
// archive would have been copied into.
Unpacked unpack(Office& office, const QString& archive, const QString& dest,
                const RunOptions& options = {}) {
    Unpacked result;
    office.with_context(
        QStringLiteral("declaratii"),
        [&](ModuleContext& ctx) {
            RunOutput out(ctx);
            // No names from a listing: the archive's folder is made at once, and where it was
            // there after all, the outcome must be that of a run that had listed it.
            result.error = aplica_regula_zip(out, archive, QFileInfo(archive).fileName(), dest,
                                             PresenceSet(), QStringLiteral("ABC SRL"))
                               .failure;
            result.copied = out.totals().total_copiate;
        },
        options);
    return result;
}

// `name` is the entry name as stored in the archive, not the cleaned one, so an entry "../a.pdf"
// is logged with its dots although it lands as a.pdf.
QString extras(const QString& fisier, const QString& name) {
    return QStringLiteral("✔️ [ABC SRL] Extras: ") + fisier + QStringLiteral(" → ") + name;
}

// A deflated archive written by another tool, with bytes of its compressed data changed.
QByteArray damaged_deflated_archive() {
    // The folder is deleted when the function returns, so the archive has to be read back into
    // memory before that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.zip"));
    QByteArray content;
    for (int i = 0; i < 20000; ++i) {
        content.append(static_cast<char>((i * 7919 + i / 13) & 0xFF));
    }
    if (!write_zip(path, {{QStringLiteral("a.pdf"), content}})) {
        return {};
    }
    QByteArray bytes = contents(path);
    // Inverts the 40 bytes at offsets 200 to 239. A complement always differs from its byte, so
    // each of them really changes. The offsets lie past the entry's short header at the start of
    // the file, and the central directory at the end must stay intact so that the archive still
    // opens and fails only on reading the entry.
    for (int i = 200; i < 240; ++i) {
        bytes[i] = static_cast<char>(~bytes[i]);
    }
    return bytes;
}

}  // namespace

class TestZipRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot ending in _data with the test of the same name, runs it first to fill
    // the table, and then runs the test once per row. Renaming one of the two breaks the pair.
    void safe_names_data();
    void safe_names();
    void archive_folder_names_data();
    void archive_folder_names();

    void unpacks_once_into_its_own_folder();
    void folder_entries_are_extracted_and_counted();
    void entries_whose_target_exists_are_skipped();
    void entry_names_never_leave_the_target_folder();
    void names_follow_the_utf8_flag();
    void failing_archives_data();
    void failing_archives();
    void an_archive_failing_part_way_leaves_nothing();
    void encrypted_archive_fails();
    void target_folder_held_by_a_file();
    void stale_temporaries_do_not_count_as_unpacked();
    void stale_staging_folder_is_replaced();
    void a_document_anywhere_in_the_target_counts_data();
    void a_document_anywhere_in_the_target_counts();
    void a_link_among_leftovers_is_not_followed();
    void dry_run_plans_the_unpacking();
};

// The expected value is the list of path parts left after cleaning, to be joined under the target
// folder. An empty list means that no usable name remains.
void TestZipRule::safe_names_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("safe");
    QTest::newRow("plain") << "d300.pdf" << QStringList{"d300.pdf"};
    QTest::newRow("sub-folder") << "acte/x.pdf" << QStringList{"acte", "x.pdf"};
    QTest::newRow("folder entry") << "acte/" << QStringList{"acte"};
    QTest::newRow("parent") << "../x.pdf" << QStringList{"x.pdf"};
    // Parent parts are dropped, not resolved: "a" stays although ".." follows it. Resolving them
    // would give "../b/x.pdf", which climbs out of the folder.
    QTest::newRow("parents inside") << "a/../../b/./x.pdf" << QStringList{"a", "b", "x.pdf"};
    QTest::newRow("absolute") << "/etc/x.pdf" << QStringList{"etc", "x.pdf"};
    QTest::newRow("drive slash") << "C:/x.pdf" << QStringList{"x.pdf"};
    // A drive prefix goes even without a separator after it; on Windows "C:x.pdf" means a path
    // relative to that drive's current folder.
    QTest::newRow("drive relative") << "C:x.pdf" << QStringList{"x.pdf"};
    QTest::newRow("drive backslash") << "D:\\acte\\x.pdf" << QStringList{"acte", "x.pdf"};
    // After two leading separators the next two parts are server and share, and both are dropped,
    // so only "dir" and the file remain.
    QTest::newRow("unc") << "//server/share/dir/x.pdf" << QStringList{"dir", "x.pdf"};
    QTest::newRow("unc backslash") << "\\\\server\\share\\x.pdf" << QStringList{"x.pdf"};
    QTest::newRow("unc without share") << "//server" << QStringList{};
    // In the long form the UNC marker is dropped along with server and share; in the next row the
    // drive goes with the device prefix.
    QTest::newRow("long unc") << "\\\\?\\UNC\\srv\\share\\x.pdf" << QStringList{"x.pdf"};
    QTest::newRow("device drive") << "\\\\?\\C:\\x.pdf" << QStringList{"x.pdf"};
    // The colon follows two letters here, so it is no drive prefix and becomes an underscore like
    // the other signs that Windows forbids in names.
    QTest::newRow("reserved signs") << "ab:c<d>e|f\"g?h*.pdf" << QStringList{"ab_c_d_e_f_g_h_.pdf"};
    // Windows drops trailing dots and blanks from names, so "dir. " and "dir" would meet in one
    // folder. They are trimmed from each part, not just from the last.
    QTest::newRow("trailing dots and blanks") << "dir. /x.pdf. " << QStringList{"dir", "x.pdf"};
    // Trimming leaves nothing of the first two parts, and empty parts are left out.
    QTest::newRow("only dots") << "... /.../x" << QStringList{"x"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only separators") << "//" << QStringList{};
}

void TestZipRule::safe_names() {
    QFETCH(QString, stored);
    QFETCH(QStringList, safe);
    QCOMPARE(nume_sigur(stored), safe);
}

// The last extension is cut off whatever its case, but only if something other than dots stands
// before it. So ".a.zip" gives ".a", while ".zip" and "..zip" keep their full names; cutting those
// would leave an empty name or a lone dot.
void TestZipRule::archive_folder_names_data() {
    QTest::addColumn<QString>("fisier");
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "D112_07.zip"
                           << "D112_07";
    QTest::newRow("two dots") << "a.b.zip"
                              << "a.b";
    QTest::newRow("capitals") << "X.ZIP"
                              << "X";
    QTest::newRow("only an extension") << ".zip"
                                       << ".zip";
    QTest::newRow("leading dots only") << "..zip"
                                       << "..zip";
    QTest::newRow("hidden name") << ".a.zip"
                                 << ".a";
}

void TestZipRule::archive_folder_names() {
    QFETCH(QString, fisier);
    QFETCH(QString, folder);
    QCOMPARE(folder_arhiva(fisier), folder);
}

void TestZipRule::unpacks_once_into_its_own_folder() {
    Office office;
    const QString archive = office.root() + "/src/D300.zip";
    QVERIFY(write_zip(archive, {{"d300.pdf", "declaratie"}, {"recipisa.pdf", "recipisa"}}));
    const QString dest = office.dest() + "/ABC SRL/luna";

    Unpacked first = unpack(office, archive, dest);
    QVERIFY(!first.error);
    QCOMPARE(first.copied, 2);
    QCOMPARE(tree(dest), QStringList({"D300/", "D300/d300.pdf", "D300/recipisa.pdf"}));
    QCOMPARE(contents(dest + "/D300/d300.pdf"), QByteArray("declaratie"));
    QStringList log = office.log("declaratii");
    log.sort();
    QCOMPARE(log,
             QStringList({extras("D300.zip", "d300.pdf"), extras("D300.zip", "recipisa.pdf")}));

    // Once its folder holds anything, the archive is passed over, even with entries missing.
    QFile::remove(dest + "/D300/d300.pdf");
    Unpacked second = unpack(office, archive, dest);
    QVERIFY(!second.error);
    QCOMPARE(second.copied, 0);
    QCOMPARE(office.log("declaratii").size(), 2);
    QCOMPARE(tree(dest), QStringList({"D300/", "D300/recipisa.pdf"}));
}

void TestZipRule::folder_entries_are_extracted_and_counted() {
    Office office;
    const QString archive = office.root() + "/src/acte.zip";
    QVERIFY(put(archive, zip_bytes({{"acte/", ""}, {"acte/x.pdf", "x"}, {"gol/", ""}})));
    const QString dest = office.dest() + "/luna";

    const Unpacked result = unpack(office, archive, dest);
    QVERIFY(!result.error);
    QCOMPARE(result.copied, 3);
    QCOMPARE(tree(dest), QStringList({"acte/", "acte/acte/", "acte/acte/x.pdf", "acte/gol/"}));
    QCOMPARE(office.log("declaratii"),
             QStringList({extras("acte.zip", "acte/"), extras("acte.zip", "acte/x.pdf"),
                          extras("acte.zip", "gol/")}));
}

void TestZipRule::entries_whose_target_exists_are_skipped() {
    Office office;
    const QString archive = office.root() + "/src/acte.zip";
    QVERIFY(put(archive, zip_bytes({{"a.pdf", "first"},
                                    {"a.pdf", "second"},
                                    {"a.pdf", "damaged, but never to be extracted", false, 0, true},
                                    {"acte", "a file"},
                                    {"acte/", ""},
                                    {"b/", ""},
                                    {"b", "a file over the folder"}})));
    const QString dest = office.dest() + "/luna";

    const Unpacked result = unpack(office, archive, dest);
    QVERIFY2(!result.error, qPrintable(result.error.value_or(QString())));
    QCOMPARE(result.copied, 3);
    QCOMPARE(tree(dest), QStringList({"acte/", "acte/a.pdf", "acte/acte", "acte/b/"}));
    QCOMPARE(contents(dest + "/acte/a.pdf"), QByteArray("first"));
    QCOMPARE(office.log("declaratii"),
             QStringList({extras("acte.zip", "a.pdf"), extras("acte.zip", "acte"),
                          extras("acte.zip", "b/")}));
}

void TestZipRule::entry_names_never_leave_the_target_folder() {
    Office office;
    const QString archive = office.root() + "/src/rau.zip";
    QVERIFY(put(archive, zip_bytes({{"../a.pdf", "a"},
                                    {"C:/b.pdf", "b"},
                                    {"/c.pdf", "c"},
                                    {"//server/share/d.pdf", "d"},
                                    {"C:\\..\\e.pdf", "e"},
                                    {"x/../../../f.pdf", "f"},
                                    {"a.pdf", "the same safe name as ../a.pdf"},
                                    {"..", "nothing left of the name"}})));
    const QString dest = office.dest() + "/client/luna";

    const Unpacked result = unpack(office, archive, dest);
    QVERIFY(!result.error);
    QCOMPARE(
        tree(office.dest()),
        QStringList({"client/", "client/luna/", "client/luna/rau/", "client/luna/rau/a.pdf",
                     "client/luna/rau/b.pdf", "client/luna/rau/c.pdf", "client/luna/rau/d.pdf",
                     "client/luna/rau/e.pdf", "client/luna/rau/x/", "client/luna/rau/x/f.pdf"}));
    QCOMPARE(tree(office.root() + "/src"), QStringList({"rau.zip"}));
    QCOMPARE(contents(dest + "/rau/a.pdf"), QByteArray("a"));
    QCOMPARE(
        office.log("declaratii"),
        QStringList({extras("rau.zip", "../a.pdf"), extras("rau.zip", "C:/b.pdf"),
                     extras("rau.zip", "/c.pdf"), extras("rau.zip", "//server/share/d.pdf"),
                     extras("rau.zip", "C:\\..\\e.pdf"), extras("rau.zip", "x/../../../f.pdf")}));
    QCOMPARE(result.copied, 6);
}

void TestZipRule::names_follow_the_utf8_flag() {
    Office office;
    const QString archive = office.root() + "/src/nume.zip";
    const QByteArray utf8 = QStringLiteral("Declarație ș.pdf").toUtf8();
    // The third field of an entry sets the UTF-8 flag. Without it the name bytes are read as code
    // page 437, where 0x82 is é. The bytes C8 99 would be ș in UTF-8, but unflagged they become
    // two characters, ╚ and Ö.
    QVERIFY(
        put(archive, zip_bytes({{utf8, "flagged", true},
                                {QByteArray("caf\x82.pdf"), "cp437"},
                                {QByteArray("\xc8\x99.pdf"), "utf-8 bytes without the flag"}})));
    const QString dest = office.dest() + "/luna";

    QVERIFY(!unpack(office, archive, dest).error);
    QVERIFY(QFile::exists(dest + "/nume/Declarație ș.pdf"));
    QVERIFY(QFile::exists(dest + "/nume/café.pdf"));
    QVERIFY(
        QFile::exists(dest + QStringLiteral("/nume/\u255a\u00d6.pdf")));  // read as code page 437
    QCOMPARE(office.log("declaratii").at(0), extras("nume.zip", "Declarație ș.pdf"));
    QCOMPARE(office.log("declaratii").at(1), extras("nume.zip", "café.pdf"));
}

// The expected texts stop at the opening quote, because the archive's path follows and differs
// from run to run; failing_archives() checks the path separately.
void TestZipRule::failing_archives_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error_start");
    QTest::newRow("no zip archive")
        << QByteArray("just some text, no archive at all") << "[ZipError 19] Not a zip archive: '";
    QTest::newRow("empty file") << QByteArray() << "[ZipError 19] Not a zip archive: '";
    // The fourth and fifth fields set the compression method and a wrong checksum. Both archives
    // open normally and fail only when the entry is read.
    QTest::newRow("bad checksum") << zip_bytes({{"a.pdf", "content", false, 0, true}})
                                  << "[ZipError 7] CRC error: '";
    QTest::newRow("unknown method") << zip_bytes({{"a.pdf", "content", false, 97}})
                                    << "[ZipError 16] Compression method not supported: '";
    // The error number is left open here, since damaged data can be noticed during inflating or
    // only by the checksum afterwards.
    QTest::newRow("damaged deflated data") << damaged_deflated_archive() << "[ZipError ";
    QByteArray truncated = zip_bytes({{"a.pdf", "content"}});
    // A zip is found through the record at its end, which is at least 22 bytes long. Without its
    // last 10 bytes the record is incomplete, so the file no longer counts as an archive.
    truncated.chop(10);
    QTest::newRow("cut short") << truncated << "[ZipError 19] Not a zip archive: '";
}

void TestZipRule::failing_archives() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error_start);
    Office office;
    const QString archive = office.root() + "/src/D300.zip";
    QVERIFY(put(archive, bytes));
    const QString dest = office.dest() + "/luna";

    for (int run = 0; run < 2; ++run) {  // an empty target folder: tried again, failing again
        const Unpacked result = unpack(office, archive, dest);
        QVERIFY(result.error);
        QVERIFY2(result.error->startsWith(error_start), qPrintable(*result.error));
        QVERIFY(result.error->endsWith(archive + "'"));
        QCOMPARE(result.copied, 0);
        QCOMPARE(tree(dest), QStringList({"D300/"}));
    }
    QVERIFY(office.log("declaratii").isEmpty());
}

void TestZipRule::an_archive_failing_part_way_leaves_nothing() {
    Office office;
    const QString archive = office.root() + "/src/D300.zip";
    QVERIFY(put(archive, zip_bytes({{"bun.pdf", "good"},
                                    {"anexe/", ""},
                                    {"rau.pdf", "bad", false, 0, true},
                                    {"dupa.pdf", "after"}})));
    const QString dest = office.dest() + "/luna";

    const Unpacked failed = unpack(office, archive, dest);
    QVERIFY(failed.error);
    QVERIFY2(!failed.error->contains(".~arv"), qPrintable(*failed.error));
    QCOMPARE(failed.copied, 0);
    QCOMPARE(tree(dest), QStringList({"D300/"}));
    QVERIFY(office.log("declaratii").isEmpty());

    // The empty target folder lets a repaired archive be unpacked whole.
    QVERIFY(put(archive, zip_bytes({{"bun.pdf", "good"},
                                    {"anexe/", ""},
                                    {"rau.pdf", "repaired"},
                                    {"dupa.pdf", "after"}})));
    const Unpacked repaired = unpack(office, archive, dest);
    QVERIFY(!repaired.error);
    QCOMPARE(repaired.copied, 4);
    QCOMPARE(tree(dest), QStringList({"D300/", "D300/anexe/", "D300/bun.pdf", "D300/dupa.pdf",
                                      "D300/rau.pdf"}));
    QCOMPARE(office.log("declaratii"),
             QStringList({extras("D300.zip", "bun.pdf"), extras("D300.zip", "anexe/"),
                          extras("D300.zip", "rau.pdf"), extras("D300.zip", "dupa.pdf")}));
}

void TestZipRule::encrypted_archive_fails() {
    Office office;
    const QString folder = office.root() + "/src";
    QVERIFY(put(folder + "/secret.pdf", "secret"));
    // The archive comes from the external zip program. Working inside the folder stores the entry
    // as plain "secret.pdf", without a path.
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start("zip", {"-q", "-P", "parola", "D300.zip", "secret.pdf"});
    // waitForFinished also returns false when the program could not be started, so a machine
    // without it skips the test instead of failing.
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0) {
        QSKIP("the zip tool is not available");
    }
    const QString dest = office.dest() + "/luna";

    const Unpacked result = unpack(office, folder + "/D300.zip", dest);
    QVERIFY(result.error);
    QVERIFY2(result.error->startsWith("[ZipError 26] No password provided: '"),
             qPrintable(*result.error));
    // Ends like any other failure: an empty target folder, which lets a later run try again.
    QCOMPARE(tree(dest), QStringList({"D300/"}));
}

void TestZipRule::target_folder_held_by_a_file() {
    Office office;
    const QString archive = office.root() + "/src/D300.zip";
    QVERIFY(put(archive, zip_bytes({{"a.pdf", "a"}})));
    const QString dest = office.dest() + "/luna";
    // A plain file takes the name that the archive's folder needs, so the folder cannot be made.
    // The failure comes from the file system and carries the system error prefix instead of a
    // ZipError number; the file must survive unchanged.
    QVERIFY(put(dest + "/D300", "a file in the way"));

    const Unpacked result = unpack(office, archive, dest);
    QVERIFY(result.error);
    QVERIFY2(result.error->startsWith(os_error_prefix()), qPrintable(*result.error));
    QCOMPARE(contents(dest + "/D300"), QByteArray("a file in the way"));
}

void TestZipRule::stale_temporaries_do_not_count_as_unpacked() {
    Office office;
    const QString archive = office.root() + "/src/D300.zip";
    QVERIFY(put(archive, zip_bytes({{"d300.pdf", "complete"}})));
    const QString dest = office.dest() + "/luna";
    // The name comes from the same function that platform code offers for temporaries, so the rule
    // can recognise the file as a leftover. With any other name the folder would count as unpacked
    // and the archive would be passed over.
    const QString stale =
        dest + "/D300/" + from_native(platform::temporary_name_for(to_native("d300.pdf")));
    QVERIFY(put(stale, "cut short"));

    const Unpacked result = unpack(office, archive, dest);
    QVERIFY(!result.error);
    // The stale temporary is gone and the document was extracted from the archive, not taken from
    // the cut-short data.
    QCOMPARE(tree(dest), QStringList({"D300/", "D300/d300.pdf"}));
    QCOMPARE(contents(dest + "/D300/d300.pdf"), QByteArray("complete"));
}

// What a crash during an unpacking leaves: the empty target folder and the staging folder
// beside it, with entries of the archive and the temporary of one cut short.
void TestZipRule::stale_staging_folder_is_replaced() {
    Office office;
    const QString archive = office.root() + "/src/D112.zip";
    QVERIFY(put(archive, zip_bytes({{"d112.pdf", "d112"}, {"anexe/anexa.pdf", "anexa"}})));
    const QString dest = office.dest() + "/luna";
    const QString staging =
        dest + "/" + from_native(platform::temporary_folder_for(to_native("D112")));
    QVERIFY(QDir().mkpath(dest + "/D112"));
    QVERIFY(put(staging + "/d112.pdf", "d112"));
    QVERIFY(
        put(staging + "/anexe/" + from_native(platform::temporary_name_for(to_native("anexa.pdf"))),
            "cut short"));

    const Unpacked result = unpack(office, archive, dest);
    QVERIFY(!result.error);
    QCOMPARE(result.copied, 2);
    QCOMPARE(tree(dest),
             QStringList({"D112/", "D112/anexe/", "D112/anexe/anexa.pdf", "D112/d112.pdf"}));
    QCOMPARE(contents(dest + "/D112/anexe/anexa.pdf"), QByteArray("anexa"));
}

// `files` is what the target holds beforehand, with a trailing slash for an empty folder; `kept`
// is the full tree expected afterwards, including the parent folders made on the way.
void TestZipRule::a_document_anywhere_in_the_target_counts_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("kept");
    // One document three folders down is enough. The temporary and the empty folder beside it stay
    // too, so the search has to finish before anything is removed.
    QTest::newRow("document deep inside")
        << QStringList({"a/.~arvx.pdf", "a/b/c/real.pdf", "d/"})
        << QStringList({"a/", "a/.~arvx.pdf", "a/b/", "a/b/c/", "a/b/c/real.pdf", "d/"});
    // A temporary-looking name on a folder doesn't make its content a leftover: real.pdf inside it
    // still counts as a document.
    QTest::newRow("temporary-named folder not ours")
        << QStringList({"a/.~arvx/real.pdf"})
        << QStringList({"a/", "a/.~arvx/", "a/.~arvx/real.pdf"});
}

// Only temporaries and folders are leftovers; a target holding anything else at any depth
// was unpacked, and nothing in it is touched.
void TestZipRule::a_document_anywhere_in_the_target_counts() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, kept);
    Office office;
    const QString archive = office.root() + "/src/D112.zip";
    QVERIFY(put(archive, zip_bytes({{"d112.pdf", "d112"}})));
    const QString dest = office.dest() + "/luna";
    for (const QString& file : files) {
        QVERIFY(file.endsWith('/') ? put_folder(dest + "/D112/" + file)
                                   : put(dest + "/D112/" + file));
    }

    const Unpacked result = unpack(office, archive, dest);
    QVERIFY(!result.error);
    QCOMPARE(result.copied, 0);
    QCOMPARE(tree(dest + "/D112"), kept);
}

// A link in a tree of leftovers is not followed: it may lead to anything, so it counts as held.
void TestZipRule::a_link_among_leftovers_is_not_followed() {
#ifdef Q_OS_WIN
    QSKIP("links need privileges on Windows");
#else
    Office office;
    const QString archive = office.root() + "/src/D112.zip";
    QVERIFY(put(archive, zip_bytes({{"d112.pdf", "d112"}})));
    const QString elsewhere = office.root() + "/elsewhere";
    QVERIFY(put(elsewhere + "/.~arvx.pdf", "not ours to remove"));
    const QString dest = office.dest() + "/luna";
    QVERIFY(put(dest + "/D112/anexe/.~arvxa.pdf", "cut short"));
    std::filesystem::create_directory_symlink(to_native(elsewhere),
                                              to_native(dest + "/D112/anexe/legat"));

    const Unpacked result = unpack(office, archive, dest);
    QVERIFY(!result.error);
    QCOMPARE(result.copied, 0);
    QCOMPARE(tree(elsewhere), QStringList({".~arvx.pdf"}));
    QVERIFY(QFileInfo::exists(dest + "/D112/anexe/.~arvxa.pdf"));
    QVERIFY(!QFileInfo::exists(dest + "/D112/d112.pdf"));
#endif
}

void TestZipRule::dry_run_plans_the_unpacking() {
    Office office;
    const QString archive = office.root() + "/src/D300.zip";
    QVERIFY(put(archive, zip_bytes({{"a.pdf", "a"}})));
    const QString dest = office.dest() + "/luna";
    RunOptions options;
    options.dry_run = true;
    QStringList plan;
    // The callback appends to a local list by reference, so `plan` has to outlive the unpack()
    // call that uses it.
    options.plan = [&](const QString& line) { plan.append(line); };

    const Unpacked result = unpack(office, archive, dest, options);
    QVERIFY(!result.error);
    // Both sides go through os_neutral so that differences between systems in how paths are
    // written don't matter.
    QCOMPARE(os_neutral(plan),
             os_neutral(QStringList({"unpack " + archive + " -> " + dest + "/D300"})));
    // Not even the target folder is made, unlike in a failed real run, which leaves an empty one
    // behind.
    QCOMPARE(tree(office.dest()), QStringList());
    QVERIFY(office.log("declaratii").isEmpty());
}

// Supplies a main() with a QCoreApplication and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestZipRule)
#include "test_zip_rule.moc"
