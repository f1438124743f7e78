#pragma once

// What a module run's companies produce, kept on the local disk (in the data folder) from before
// the first copy gets its name until the run has logged everything, so that after a crash the
// next run of the module writes the entries of the files that the killed run published and did
// not log, once each and in their order, and drops those of files that never got their name.
//
// A run's journal is one file of the data folder's journal folder, named for the writing
// process, made at the run's first publish and removed once the run has logged all. Its first
// line names the module, the client drive and where the module log ended when the journal
// began; each further line is one item of one company, in the order the company made them: a
// log entry, a staged file, an archive's start and end, the company's start and total, a file
// or archive that did not get its name. A line counts only with its line end, so a journal cut
// short while written is read up to its last whole line.
//
// The replay tells what the killed run logged by the module log after the journal's start
// (time stamps aside), and what it published by the disk: a file at its final name, an
// archive's folder no longer staged and not empty.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace arvesto {

// "✔️ [{firma}] Copiat: {fisier}", for an archive entry "✔️ [{firma}] Extras: {fisier} →
// {entry}".
QString copied_entry(const QString& firma, const QString& fisier, const QString& entry = {});
// "📊 [{firma}] Total: {n} fișiere", or that nothing was new.
QString company_total_entry(const QString& firma, int fisiere_firma);
// "❌ [{firma}] Eroare {fisier}: {e}"
QString file_error_entry(const QString& firma, const QString& fisier, const QString& error);

enum class JournalKind : char {
    entry = 'E',              // text: a log entry, made fit for the log
    counted = 'C',            // text: an entry counted as one file
    file = 'F',               // a staged file: firma, text (its name), entry, target
    company_start = 'S',      // the company's count starts at 0
    company_total = 'T',      // firma: its closing line
    archive_start = 'A',      // target: the staging folder
    archive_end = 'Z',        // firma, text (the archive's name), target (its folder)
    archive_abandoned = 'X',  // the archive is dropped
    not_published = 'N',      // target: a file or an archive's folder that did not get its name
    // Kept in memory only: nothing of them is owed to the log after a crash.
    plan = 'L',            // text: a plan line of a dry run
    planned_copy = 'K',    // text: a plan line of a dry run's copy, counted as one file
    processed = 'P',       // the company counts as processed
    no_destination = 'D',  // firma: a company without a client folder
};

// What became of a staged file or an archive's folder.
enum class Outcome : char { waiting, done, name_taken, failed };

struct JournalItem {
    int company = 0;  // its index in the run's listing
    JournalKind kind = JournalKind::entry;
    QString firma;
    QString text;
    QString entry;
    QString target;
};

// The journal's line of an item, its line end included.
QByteArray journal_line(const JournalItem& item);

// Where a module run keeps its journal and logs its entries.
struct JournalPlace {
    QString folder;  // the data folder's journal folder
    QString module_id;
    QString folder_dest;  // the client drive the run writes to
    QString log_path;     // the module log
};

// The first line of a journal that begins now, for `place`.
QByteArray journal_header(const JournalPlace& place);

// Writes, through `log`, what the journals of `place`'s module left by runs no longer alive owe
// the log, in order, and removes those journals once the log is flushed. Journals of another
// client drive are left for a run on that drive. Answers how many entries were written.
int replay_journals(const JournalPlace& place, const std::function<void(const QString&)>& log);

// The journal of one module run, shared by its companies.
class RunJournal {
public:
    explicit RunJournal(JournalPlace journal_place);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    const JournalPlace& place() const { return where; }
    // Appends `records`, making the file first when `create` (else nothing is written while
    // there is no file yet). Answers the file's path, empty while there is none.
    QString write(const QByteArray& records, bool create);
    // Makes what was written durable.
    void sync();
    // The run has logged everything: the log is flushed and the journal removed.
    void finish();

private:
    JournalPlace where;
    // Taken when the run begins, on its own thread: the log's end then, before any entry of
    // the run.
    QByteArray header;
    std::mutex lock;
    QString name;  // the file's; empty until made
    QString file;
    bool written = false;
};

// What one company's step produces, in order: its log entries, plan lines, staged files and
// archives with their outcomes, its start and close. The company's work adds to it; the copy
// batch settles each staged file and archive once published; the run takes the items out in
// the company's turn, each up to the first not yet settled. The items that must survive a crash
// are written to the run's journal file when they must (none for a dry run or the run's own
// lines).
class CompanyJournal {
public:
    struct Item {
        JournalItem item;
        Outcome outcome = Outcome::done;
        QString error;  // of one that failed
    };

    CompanyJournal(RunJournal* run_journal, int company, bool may_write)
        : run(run_journal), index(company), cleared(may_write) {}
    CompanyJournal(const CompanyJournal&) = delete;
    CompanyJournal& operator=(const CompanyJournal&) = delete;

    // The company may change the disk: its items may reach the journal file.
    void clear_to_write();
    // Adds an item; one that `waits` (a staged file, an archive's end) holds back those after it
    // until settled. Answers its place, for settle.
    std::size_t add(JournalKind kind, const QString& firma = {}, const QString& text = {},
                    const QString& entry = {}, const QString& target = {}, bool waits = false);
    // The outcome of the waiting item at `place`; one that did not get its name is noted so.
    void settle(std::size_t place, Outcome outcome, const QString& error = {});
    // After a publish has settled items: a company that has finished writes its notes where
    // the journal file is made already.
    void settled();
    // Before files get their final names: what is noted is written; answers the journal's
    // file, for their flush to make it durable too (empty when there is none).
    QString write_before_publish();
    // Before a folder gets its name on its own: what is noted is written and made durable.
    void make_durable();
    // The company has finished: it adds nothing more.
    void finish();
    // Takes out the items from the first not taken up to the first still waiting. `all` tells
    // whether the company has finished and every item is taken.
    std::vector<Item> take_ready(bool& all);

private:
    void write_finished();  // under `lock`

    RunJournal* run;
    const int index;
    std::mutex lock;
    bool cleared;
    bool finished = false;
    std::deque<Item> items;   // from the first not taken
    std::size_t taken = 0;    // how many were taken before items.front()
    std::size_t waiting = 0;  // how many of `items` wait
    QByteArray pending;       // the lines not yet written to the journal file
};

}  // namespace arvesto
