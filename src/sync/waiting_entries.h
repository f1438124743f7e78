#pragma once

// The log entries and counting steps of a run that wait behind copies not yet published. They
// are kept in the order the run made them and done in that order once the copies before them
// are published, so that the log and the counts are those of a copy at a time.

#include "platform/file_ops.h"
#include "sync/run_steps.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace arvesto {

// The archive whose entries are being written out: what it shows once complete. Its entries
// may span the queues of several stages, so the batch keeps it.
struct OpenArchive {
    bool open = false;
    QString staging;
    std::optional<QString> failure;  // the first file that could not be published
    QStringList extracted;           // its "Extras" entries, in order
};

class WaitingEntries {
public:
    // A staged file of the company `firma`. Once published it is logged as "✔️ [{firma}]
    // Copiat: {fisier}" (for the archive entry `entry`, "✔️ [{firma}] Extras: {fisier} →
    // {entry}") and counted; a failed publish logs "❌ [{firma}] Eroare {fisier}: {e}"; a name that
    // appeared meanwhile logs nothing.
    void add_file(const QString& firma, const QString& fisier, const QString& entry = {});
    // An entry, logged in its turn.
    void add_entry(const QString& msg);
    // An entry logged in its turn and counted as one file of the company and of the run.
    void add_counted(const QString& msg);
    // A company's copies begin: its count starts at 0 in its turn.
    void add_company_start();
    // A company's copies end: its closing line, counting what was published before it.
    void add_company_total(const QString& firma);

    // An archive's entries are staged under `staging` and shown together: between these two
    // items, what would be logged and counted for them is held back until, in its turn, the
    // whole folder is given the name `target` (platform::publish_folder). When that fails, or
    // a file of it could not be published, nothing of the archive is shown or counted, the
    // folder is removed and "❌ [{firma}] Eroare {fisier}: {e}" logged.
    void add_archive_start(const QString& staging);
    void add_archive_end(const QString& firma, const QString& fisier, const QString& target);
    // The archive under way is dropped silently with its staging folder (its caller logs why).
    void add_archive_abandoned();

    bool empty() const { return items.empty(); }

    // The items before the first file, taken out: they wait for nothing once the files before
    // them are done.
    WaitingEntries take_leading();
    // Does every item in order, the files taking `published` (their outcomes, in the order the
    // files were added), and empties the queue.
    void write_out(RunOutput& out, Counters& counters,
                   std::span<const platform::GroupPublish> published);
    // The same, with the archive whose entries may be under way.
    void write_out(RunOutput& out, Counters& counters,
                   std::span<const platform::GroupPublish> published, OpenArchive& archive);

private:
    struct Item {
        enum class Kind {
            file,
            entry,
            counted_entry,
            company_start,
            company_total,
            archive_start,
            archive_end,
            archive_abandoned
        };
        Kind kind = Kind::entry;
        QString firma;
        QString text;   // the file's name, the entry's message, an archive's staging folder
        QString entry;  // the archive entry's name; empty for a copy; an archive's target
    };

    static void apply(const Item& item, RunOutput& out, Counters& counters,
                      const platform::GroupPublish* published, OpenArchive& archive);
    // Gives a complete archive its name and shows it, or drops it.
    static void finish_archive(const Item& item, RunOutput& out, Counters& counters,
                               OpenArchive& archive);

    std::vector<Item> items;
};

}  // namespace arvesto
