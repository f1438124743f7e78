#pragma once

// The copies of one company, written under temporary names and published together. A flush
// per file costs a disk commit each, which made a first full sync many times slower than a
// plain copy; a batch makes its files durable with one flush (platform::StagedGroup) and then
// gives them their final names in the order they were staged.
//
// For each file, in that order, the flush then does what the run did after a copy: it logs
// "✔️ [{firma}] Copiat: {fisier}" (for an archive entry "✔️ [{firma}] Extras: {fisier} →
// {name}"), or "❌ [{firma}] Eroare {fisier}: {e}" when publishing failed, and counts the
// files published. A name that appeared meanwhile wins, silently, as with a single copy.
//
// While alive, a batch is attached to its RunOutput, which flushes it before logging any other
// entry, so the log keeps the order of a copy at a time. It also flushes before a folder that
// holds its temporaries is listed (the listing would remove them as stale) and before a folder
// is created where one of its files is to appear. Destruction flushes what is left. In a dry
// run nothing waits: a copy is planned and counted at once.

#include "platform/file_ops.h"
#include "sync/run_steps.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace arvesto {

class CopyBatch {
public:
    CopyBatch(const RunOutput& out, const QString& firma, Counters& counters);
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;
    ~CopyBatch();

    // Copies `source` to `dest_folder` under the name `fisier`, to be published at the next
    // flush: answers copied once staged, failed (with the description in `error`) when the
    // copy could not be written.
    CopyOutcome copy(const QString& source, const QString& dest_folder, const QString& fisier,
                     QString& error);
    // Opens `file` for the archive entry that is to appear as `target`.
    bool open_entry(const QString& target, platform::StagedFile& file, QString& error);
    // Stages the entry `name` of the archive `fisier`, written completely into `file`.
    bool add_entry(platform::StagedFile&& file, const QString& target, const QString& fisier,
                   const QString& name, QString& error);

    // Publishes every staged file, in order, and logs each.
    void flush();
    // Flushes when one of the staged files lies in `folder`.
    void before_listing(const QString& folder);
    // Flushes when a staged file is to appear at `folder` or at one of its parents.
    void before_creating(const QString& folder);

private:
    struct Staged {
        QString fisier;
        QString entry;       // the archive entry's name; empty for a copy
        QString folder_key;  // PresenceSet::key of the file's folder
        QString path_key;    // and of its final path
    };

    // Flushes first when the file's temporary (of key `temp_key`) would be that of a file
    // staged already.
    void make_room(const QString& temp_key);
    bool add(platform::StagedFile&& file, QString temp_key, Staged entry, QString& error);
    // folder_key of `folder`, kept for the next call: a company's files come folder by folder.
    const QString& key_of_folder(const QString& folder);
    // What identifies the temporary of `name` in the folder of key `folder_key`.
    static QString temporary_key(const QString& folder_key, const QString& name);

    const RunOutput& out;
    QString firma;
    Counters& counters;
    CopyBatch* outer;  // the batch attached before this one
    platform::StagedGroup group;
    std::vector<Staged> staged;
    QSet<QString> temporary_keys;
    QString last_folder;
    QString last_folder_key;
};

// The batch attached to `out`, or `own`, made for this one call, when none is.
CopyBatch& batch_of(const RunOutput& out, const QString& firma, Counters& counters,
                    std::optional<CopyBatch>& own);

}  // namespace arvesto
