/*
 * Checks how queued messages and file outcomes become log lines and counters when a WaitingEntries
 * queue is written out. Each test fills a queue through its add calls and passes it to written(),
 * which runs write_out inside a module run and returns what was logged. Nothing is really
 * published here: the tests supply one made-up outcome for each queued file, in queue order. The
 * Counters, and the OpenArchive where a test passes one, carry state from one call to the next.
 */
#include "sync/waiting_entries.h"

#include "platform/fs_error_text.h"
#include "support/office_fixture.h"

#include <QtTest>

#include <vector>

using namespace arvesto;
using namespace arvesto::test;

namespace {

platform::GroupPublish outcome(platform::Publish publish) {
    platform::GroupPublish published;
    published.outcome = publish;
    // Only a failed outcome carries an error. The expected messages pass the same error through
    // describe(), so the tests don't depend on its exact wording.
    if (publish == platform::Publish::failed) published.error = {28, "No space left on device", {}};
    return published;
}

// Writes `entries` out through a run of `office`'s facturi module; answers the messages logged.
QStringList written(Office& office, WaitingEntries& entries, Counters& counters,
                    const std::vector<platform::GroupPublish>& published,
                    WaitingEntries::OpenArchive& archive) {
    // Clearing first means the returned list holds just what this call logged, even when a test
    // calls written() several times on one office.
    office.clear_log("facturi");
    office.with_context("facturi", [&](ModuleContext& ctx) {
        RunOutput out(ctx);
        entries.write_out(out, counters, published, archive);
    });
    return office.log("facturi");
}

QStringList written(Office& office, WaitingEntries& entries, Counters& counters,
                    const std::vector<platform::GroupPublish>& published) {
    // This archive state is dropped on return, so the overload suits queues that neither start nor
    // end an archive. An archive spanning two calls needs an OpenArchive owned by the caller.
    WaitingEntries::OpenArchive none;
    return written(office, entries, counters, published, none);
}

}  // namespace

class TestWaitingEntries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each file takes its own outcome, in order; entries and counting steps keep their places
    // between the files, so the company's total counts only what was published before it.
    void written_in_order_with_the_files_outcomes() {
        Office office;
        Counters counters;
        counters.fisiere_firma = 5;  // the company before
        counters.total_copiate = 5;
        WaitingEntries entries;
        // Resets the company's count but not the run's: fisiere_firma goes from 5 to 0 while
        // total_copiate stays at 5.
        entries.add_company_start();
        entries.add_file("ALFA SRL", "a.pdf");
        entries.add_entry("⚠️ [ALFA SRL] Nu pot lista sursa: x");
        entries.add_file("ALFA SRL", "b.pdf");
        entries.add_file("ALFA SRL", "c.pdf");
        entries.add_file("ALFA SRL", "d.zip", "P/e.pdf");
        entries.add_counted("✔️ [ALFA SRL] Extras: f.zip → g.pdf");
        entries.add_company_total("ALFA SRL");

        // a.pdf and d.zip are published and the counted step adds one, so the company reaches 3
        // and the run 5 + 3 = 8. The taken name b.pdf and the failed c.pdf add nothing.
        const QStringList log =
            written(office, entries, counters,
                    {outcome(platform::Publish::done), outcome(platform::Publish::name_taken),
                     outcome(platform::Publish::failed), outcome(platform::Publish::done)});

        // b.pdf has no line, because a name already taken is passed over silently. A file queued
        // with an entry name is reported as Extras instead of Copiat.
        QCOMPARE(log, (QStringList{
                          "✔️ [ALFA SRL] Copiat: a.pdf",
                          "⚠️ [ALFA SRL] Nu pot lista sursa: x",
                          "❌ [ALFA SRL] Eroare c.pdf: " +
                              describe(outcome(platform::Publish::failed).error),
                          "✔️ [ALFA SRL] Extras: d.zip → P/e.pdf",
                          "✔️ [ALFA SRL] Extras: f.zip → g.pdf",
                          "📊 [ALFA SRL] Total: 3 fișiere",
                      }));
        QCOMPARE(counters.fisiere_firma, 3);
        QCOMPARE(counters.total_copiate, 8);
        QVERIFY(entries.empty());
    }

    // What comes before the first file waits for nothing: it is taken out and written at once,
    // and the files and what follows them stay.
    void leading_items_are_taken_apart_from_the_files() {
        Office office;
        Counters counters;
        WaitingEntries entries;
        entries.add_entry("first");
        entries.add_company_total("BETA SRL");
        entries.add_file("GAMA SRL", "x.pdf");
        entries.add_entry("after x");

        // No outcomes are passed for the leading items, since no file is among them. BETA SRL has
        // a count of 0, which gives the "nothing to copy" line instead of a total.
        WaitingEntries leading = entries.take_leading();
        QCOMPARE(written(office, leading, counters, {}),
                 (QStringList{"first",
                              "⏭️ [BETA SRL] Fișiere deja existente sau nimic de copiat"}));
        QVERIFY(!entries.empty());
        QVERIFY(entries.take_leading().empty());  // a file comes first now

        QCOMPARE(written(office, entries, counters, {outcome(platform::Publish::done)}),
                 (QStringList{"✔️ [GAMA SRL] Copiat: x.pdf", "after x"}));
        QCOMPARE(counters.total_copiate, 1);
    }

    void archive_shown_whole_or_not_at_all_data() {
        QTest::addColumn<bool>("entry_fails");
        QTest::newRow("complete") << false;
        QTest::newRow("an entry not published") << true;
    }

    // An archive's entries, over two queues, are held back until its end; then the staging
    // folder takes the target's name and they are shown, or nothing of it is.
    void archive_shown_whole_or_not_at_all() {
        QFETCH(bool, entry_fails);
        Office office;
        const QString staging = office.dest() + "/ALFA SRL/.staging-a";
        const QString target = office.dest() + "/ALFA SRL/a";
        // The outcomes are made up but the folder rename at the archive's end is real, so the
        // staging folder must exist with a file in it.
        QVERIFY(put(staging + "/x.pdf"));
        Counters counters;
        WaitingEntries::OpenArchive archive;

        WaitingEntries first;
        first.add_company_start();
        first.add_archive_start(staging);
        first.add_file("ALFA SRL", "a.zip", "x.pdf");
        // x.pdf is published, yet its line is held in `archive`; the same object must go to the
        // next call or the line would be lost.
        QCOMPARE(written(office, first, counters, {outcome(platform::Publish::done)}, archive),
                 QStringList());
        QVERIFY(archive.open);

        WaitingEntries second;
        second.add_file("ALFA SRL", "a.zip", "y.pdf");
        second.add_counted("✔️ [ALFA SRL] Extras: a.zip → z.pdf");
        second.add_archive_end(target, "a.zip", "ALFA SRL");
        second.add_company_total("ALFA SRL");
        const QStringList log = written(
            office, second, counters,
            {outcome(entry_fails ? platform::Publish::failed : platform::Publish::done)}, archive);

        QVERIFY(!archive.open);
        // Gone in both cases: renamed to the target on success, removed on failure.
        QVERIFY(!QFileInfo::exists(staging));
        if (entry_fails) {
            // One failed entry also withdraws x.pdf and z.pdf from the counts, so the company
            // total sees 0 files. The error line names the archive, not the entry.
            QCOMPARE(log, (QStringList{
                              "❌ [ALFA SRL] Eroare a.zip: " +
                                  describe(outcome(platform::Publish::failed).error),
                              "⏭️ [ALFA SRL] Fișiere deja existente sau nimic de copiat"}));
            QVERIFY(!QFileInfo::exists(target));
            QCOMPARE(counters.total_copiate, 0);
        } else {
            QCOMPARE(log, (QStringList{"✔️ [ALFA SRL] Extras: a.zip → x.pdf",
                                       "✔️ [ALFA SRL] Extras: a.zip → y.pdf",
                                       "✔️ [ALFA SRL] Extras: a.zip → z.pdf",
                                       "📊 [ALFA SRL] Total: 3 fișiere"}));
            QVERIFY(QFileInfo::exists(target + "/x.pdf"));
            QCOMPARE(counters.total_copiate, 3);
        }
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestWaitingEntries)
#include "test_waiting_entries.moc"
