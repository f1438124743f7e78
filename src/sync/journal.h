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
// short while written is read up to its last whole line. A staged file's line and an archive's
// start end with the identity of the temporary or the staging folder, which keeps it under the
// final name, so that a file another run put there is not taken for this run's; a journal
// without them is replayed by the names alone.
//
// What a journal owes the log is written by the next run (journal_replay).

#include "platform/file_ops.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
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
    // A staged file's temporary, or an archive's staging folder; none in an older journal.
    std::optional<platform::FileIdentity> identity;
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

// What a journal file holds, read up to its last whole line.
struct JournalFile {
    QString module_id;
    QString folder_dest;
    qint64 log_offset = 0;
    int rotated_before = 0;  // how many rotated copies the log had when the journal began
    std::vector<JournalItem> items;
};
// None when the file cannot be read or is no journal.
std::optional<JournalFile> read_journal(const QString& path);

// The id of the process that wrote a journal, from its name; none for a name not a journal's.
std::optional<qint64> writer_of(const QString& name);
// Whether this process is writing the journal of that name.
bool written_here(const QString& name);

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
    // The run has logged everything: the log is flushed and the journal removed, unless an
    // entry did not reach the log (`log_complete` false), which the next run's replay then writes.
    void finish(bool log_complete);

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

}  // namespace arvesto
