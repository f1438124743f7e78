#include "sync/run_output.h"

#include "support/office_fixture.h"
#include "sync/company_journal.h"

#include <QtTest>

#include <csignal>
#include <functional>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

using namespace arvesto;
using namespace arvesto::test;

namespace {

const QString NO_SPACE = QStringLiteral("No space left on device");

// What `fill` adds to a company's journal (kept in memory), emptied by a run of `office`'s
// facturi module once `settle` has settled it; answers the messages logged and the run's count.
struct Emptied {
    QStringList log;
    int copied = 0;
};
Emptied emptied(Office& office, const std::function<void(CompanyJournal&)>& fill,
                const std::function<void(CompanyJournal&)>& settle) {
    office.clear_log("facturi");
    Emptied result;
    office.with_context("facturi", [&](ModuleContext& ctx) {
        RunOutput out(ctx);
        CompanyJournal journal(nullptr, 0);
        fill(journal);
        out.empty(journal);
        settle(journal);
        journal.finish();
        QVERIFY(out.empty(journal));
        result.copied = out.totals().total_copiate;
    });
    result.log = office.log("facturi");
    return result;
}

}  // namespace

// The run empties a company's journal into the log in order, each item up to the first not yet
// on disk, and counts as it goes.
class TestRunOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Entries that did not reach the log (its disk full: here the file size limit, which fails
    // every append to the full-sized log while flushing it still works) are written by the next
    // run, once each.
    void entries_the_log_lost_come_with_the_next_run() {
#ifdef Q_OS_WIN
        QSKIP("the full log is made with a POSIX file size limit");
#else
        Office office;
        for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
            QVERIFY(put(office.archive("declaratii") + "/ALFA SRL/2024.07/" + name));
        }
        QVERIFY(put_folder(office.dest() + "/ALFA SRL"));
        const QByteArray earlier = QByteArrayLiteral("[2024-01-01 00:00:00] earlier\r\n");
        QVERIFY(put(office.config().get_text("log_declaratii"), earlier.repeated(8192)));

        struct rlimit unlimited {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        struct rlimit full = unlimited;
        full.rlim_cur = static_cast<rlim_t>(earlier.size()) * 8192;
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        office.run("declaratii");
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        QVERIFY(office.body("declaratii").filter("Copiat:").isEmpty());

        office.run("declaratii");
        const QStringList body = office.body("declaratii");
        QCOMPARE(body.filter("✔️ [ALFA SRL] Copiat: a.pdf").size(), 1);
        QCOMPARE(body.filter("✔️ [ALFA SRL] Copiat: b.pdf").size(), 1);
        office.run("declaratii");
        QCOMPARE(office.body("declaratii").filter("Copiat:").size(), 2);
#endif
    }

    // Each file takes its own outcome; entries and counting steps keep their places between
    // the files, so the company's total counts only what was published before it.
    void written_in_order_with_the_files_outcomes() {
        Office office;
        const Emptied result = emptied(
            office,
            [](CompanyJournal& journal) {
                // Counted before the company's start: of the run, not of the company.
                journal.add(JournalKind::counted, {}, "✔️ [ZETA SRL] Extras: q.zip → q.pdf");
                journal.add(JournalKind::company_start);
                journal.add(JournalKind::file, "ALFA SRL", "a.pdf", {}, "/d/a.pdf", true);
                journal.add(JournalKind::entry, {}, "⚠️ [ALFA SRL] Nu pot lista sursa: x");
                journal.add(JournalKind::file, "ALFA SRL", "b.pdf", {}, "/d/b.pdf", true);
                journal.add(JournalKind::file, "ALFA SRL", "c.pdf", {}, "/d/c.pdf", true);
                journal.add(JournalKind::file, "ALFA SRL", "d.zip", "P/e.pdf", "/d/e.pdf", true);
                journal.add(JournalKind::counted, {}, "✔️ [ALFA SRL] Extras: f.zip → g.pdf");
                journal.add(JournalKind::company_total, "ALFA SRL");
            },
            [](CompanyJournal& journal) {
                journal.settle(2, Outcome::done);
                journal.settle(4, Outcome::name_taken);
                journal.settle(5, Outcome::failed, NO_SPACE);
                journal.settle(6, Outcome::done);
            });

        QCOMPARE(result.log, (QStringList{
                                 "✔️ [ZETA SRL] Extras: q.zip → q.pdf",
                                 "✔️ [ALFA SRL] Copiat: a.pdf",
                                 "⚠️ [ALFA SRL] Nu pot lista sursa: x",
                                 "❌ [ALFA SRL] Eroare c.pdf: " + NO_SPACE,
                                 "✔️ [ALFA SRL] Extras: d.zip → P/e.pdf",
                                 "✔️ [ALFA SRL] Extras: f.zip → g.pdf",
                                 "📊 [ALFA SRL] Total: 3 fișiere",
                             }));
        QCOMPARE(result.copied, 4);
    }

    // What comes before the first file still waiting is shown at once; the file and what
    // follows it wait until it is settled.
    void items_wait_behind_the_first_waiting_file() {
        Office office;
        office.with_context("facturi", [&](ModuleContext& ctx) {
            RunOutput out(ctx);
            CompanyJournal journal(nullptr, 0);
            journal.add(JournalKind::entry, {}, "first");
            journal.add(JournalKind::company_total, "BETA SRL");
            const std::size_t x =
                journal.add(JournalKind::file, "GAMA SRL", "x.pdf", {}, "/x", true);
            journal.add(JournalKind::entry, {}, "after x");

            QVERIFY(!out.empty(journal));
            QCOMPARE(
                office.log("facturi"),
                (QStringList{"first",
                             "⏭️ [BETA SRL] Fișiere deja existente sau nimic de copiat"}));
            journal.finish();
            QVERIFY(!out.empty(journal));  // finished, but x is not on disk yet
            journal.settle(x, Outcome::done);
            QVERIFY(out.empty(journal));
            QCOMPARE(out.totals().total_copiate, 1);
        });
        QCOMPARE(office.log("facturi").mid(2),
                 (QStringList{"✔️ [GAMA SRL] Copiat: x.pdf", "after x"}));
    }

    void archive_shown_whole_or_not_at_all_data() {
        QTest::addColumn<bool>("folder_fails");
        QTest::newRow("complete") << false;
        QTest::newRow("its folder not published") << true;
    }

    // An archive's entries, emptied over two turns, are held back until its end: they are shown
    // once its folder got its name, or nothing of it is.
    void archive_shown_whole_or_not_at_all() {
        QFETCH(bool, folder_fails);
        Office office;
        const Emptied result = emptied(
            office,
            [](CompanyJournal& journal) {
                journal.add(JournalKind::company_start);
                journal.add(JournalKind::archive_start, {}, {}, {}, "/d/.staging-a");
                journal.add(JournalKind::file, "ALFA SRL", "a.zip", "x.pdf", "/d/x", false);
                journal.add(JournalKind::file, "ALFA SRL", "a.zip", "y.pdf", "/d/y", true);
                journal.add(JournalKind::counted, {}, "✔️ [ALFA SRL] Extras: a.zip → z.pdf");
                journal.add(JournalKind::archive_end, "ALFA SRL", "a.zip", {}, "/d/a", true);
                journal.add(JournalKind::company_total, "ALFA SRL");
            },
            [folder_fails](CompanyJournal& journal) {
                journal.settle(3, Outcome::done);
                journal.settle(5, folder_fails ? Outcome::failed : Outcome::done,
                               folder_fails ? NO_SPACE : QString());
            });

        if (folder_fails) {
            QCOMPARE(
                result.log,
                (QStringList{"❌ [ALFA SRL] Eroare a.zip: " + NO_SPACE,
                             "⏭️ [ALFA SRL] Fișiere deja existente sau nimic de copiat"}));
            QCOMPARE(result.copied, 0);
        } else {
            QCOMPARE(result.log, (QStringList{"✔️ [ALFA SRL] Extras: a.zip → x.pdf",
                                              "✔️ [ALFA SRL] Extras: a.zip → y.pdf",
                                              "✔️ [ALFA SRL] Extras: a.zip → z.pdf",
                                              "📊 [ALFA SRL] Total: 3 fișiere"}));
            QCOMPARE(result.copied, 3);
        }
    }
};

QTEST_GUILESS_MAIN(TestRunOutput)
#include "test_run_output.moc"
