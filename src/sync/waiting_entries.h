#pragma once

// The log entries and counting steps of a run that wait behind copies not yet published. They
// are kept in the order the run made them and done in that order once the copies before them
// are published, so that the log and the counts are those of a copy at a time.

#include "platform/file_ops.h"
#include "sync/run_steps.h"

#include <QString>

#include <span>
#include <vector>

namespace arvesto {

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

    bool empty() const { return items.empty(); }

    // The items before the first file, taken out: they wait for nothing once the files before
    // them are done.
    WaitingEntries take_leading();
    // Does every item in order, the files taking `published` (their outcomes, in the order the
    // files were added), and empties the queue.
    void write_out(RunOutput& out, Counters& counters,
                   std::span<const platform::GroupPublish> published);

private:
    struct Item {
        enum class Kind { file, entry, counted_entry, company_start, company_total };
        Kind kind = Kind::entry;
        QString firma;
        QString text;   // the file's name, or the entry's message
        QString entry;  // the archive entry's name; empty for a copy
    };

    static void apply(const Item& item, RunOutput& out, Counters& counters,
                      const platform::GroupPublish* published);

    std::vector<Item> items;
};

}  // namespace arvesto
