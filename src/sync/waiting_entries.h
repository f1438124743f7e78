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

class WaitingEntries {
public:
    // The archive whose entries are being written out, from its start to its end: what it shows
    // once complete. It outlives a queue, since an archive's entries may span several.
    struct OpenArchive {
        bool open = false;
        QString staging;
        std::optional<QString> failure;  // the first file that could not be published
        QStringList extracted;           // its "Extras" entries, in order
    };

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
    // An archive's entries, staged under `staging`, begin: from here to its end, what its files
    // and counted entries would log and count is held back.
    void add_archive_start(const QString& staging);
    // The archive `fisier` of `firma` is complete: in its turn the staging folder is given the
    // name `target` (platform::publish_folder) and what was held back is logged and counted.
    // When that fails, or a file of it could not be published, nothing of it is shown or
    // counted, the folder is removed and "❌ [{firma}] Eroare {fisier}: {e}" logged.
    void add_archive_end(const QString& target, const QString& fisier, const QString& firma);
    // The archive is dropped silently with its staging folder (the run logs why).
    void add_archive_abandoned();

    bool empty() const { return items.empty(); }

    // The items before the first file, taken out: they wait for nothing once the files before
    // them are done.
    WaitingEntries take_leading();
    // Does every item in order, the files taking `published` (their outcomes, in the order the
    // files were added), and empties the queue. `archive` is the archive open before the first
    // item, and afterwards the one open after the last.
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
        QString text;   // the file's name, the entry's message, or an archive's staging folder
        QString entry;  // the archive entry's name; empty for a copy; an archive's target
    };

    // Where the items are written out to.
    struct Turn {
        RunOutput& out;
        Counters& counters;
        OpenArchive& archive;
        // Whether what the archives of this turn wrote is durable: one flush serves them all.
        bool flushed = false;
    };

    static void apply(const Item& item, Turn& turn, const platform::GroupPublish* published);
    static void apply_file(const Item& item, Turn& turn, const platform::GroupPublish& published);
    // Gives a complete archive its name and shows it, or drops it.
    static void finish_archive(const Item& item, Turn& turn);

    std::vector<Item> items;
};

}  // namespace arvesto
