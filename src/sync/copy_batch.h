#pragma once

// The copies of a run, written under temporary names and published together. A flush per
// file costs a disk commit each, which made a first full sync many times slower than a plain
// copy; a batch makes its files durable with one flush (platform::StagedGroup) and then gives
// them their final names in the order they were staged. The commit costs about as much for a
// few files as for a thousand, so a batch spans companies up to its bound.
//
// For each file, in that order, the flush then does what the run did after a copy: it logs
// "✔️ [{firma}] Copiat: {fisier}" (for an archive entry "✔️ [{firma}] Extras: {fisier} →
// {name}"), or "❌ [{firma}] Eroare {fisier}: {e}" when publishing failed, and counts the
// files published. A name that appeared meanwhile wins, silently, as with a single copy.
//
// While alive, a batch is attached to its RunOutput. Every entry logged while files wait is
// kept behind them (WaitingEntries) and written by the flush in its turn, and so are the
// counting steps of a company (its start, an entry counted as it is logged, its closing line,
// which counts what was published), so the log and the counts are those of a copy at a time.
// A batch flushes
// before a folder that holds its temporaries is listed (the listing would remove them as
// stale), before a folder is created where one of its files is to appear, at its bound, and
// when destroyed. In a dry run nothing waits: a copy is planned and counted at once.

#include "platform/file_ops.h"
#include "sync/journal.h"
#include "sync/run_steps.h"
#include "sync/waiting_entries.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace arvesto {

class CopyBatch {
public:
    CopyBatch(RunOutput& out, Counters& counters);
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;
    ~CopyBatch();

    // Copies `source` to `dest_folder` under the name `fisier`, for the company `firma`, to be
    // published at the next flush: answers copied once staged, deferred when the source was
    // being written, failed (with the description in `error`) when the copy could not be
    // written.
    CopyOutcome copy(const QString& source, const QString& dest_folder, const QString& fisier,
                     const QString& firma, QString& error);
    // Opens `file` for the archive entry that is to appear as `target`.
    bool open_entry(const QString& target, platform::StagedFile& file, QString& error);
    // Stages the entry `name` of the archive `fisier` of the company `firma`, written
    // completely into `file`.
    bool add_entry(platform::StagedFile&& file, const QString& target, const QString& fisier,
                   const QString& name, const QString& firma, QString& error);

    // Whether files wait for publishing: an entry logged now waits behind them (log_entry).
    bool waiting() const {
        return !writing && (!filling.entries.empty() || !flushing.entries.empty());
    }
    // Whether entries that waited are being written out: what they log is no new item.
    bool writing_out() const { return writing; }
    // How many files wait for publishing.
    int waiting_files() const {
        return static_cast<int>(filling.group.size() + flushing.group.size());
    }
    // An archive's entries are staged under `staging` and shown together: between begin_archive
    // and end_archive, what the flush would log and count for them is held back until, in its
    // turn, the whole folder is given the name `target` (platform::publish_folder). When that
    // fails, or a file of it could not be published, nothing of the archive is shown or counted,
    // the folder is removed and "❌ [{firma}] Eroare {fisier}: {e}" logged. abandon_archive
    // instead drops the archive silently (the caller logs why).
    void begin_archive(const QString& staging);
    void end_archive(const QString& target, const QString& fisier, const QString& firma);
    void abandon_archive();

    // Logs `msg` in its turn.
    void log_entry(const QString& msg);
    // Logs `msg` in its turn and counts it as one file of the company and of the run.
    void log_counted(const QString& msg);
    // A company's copies begin: its count starts at 0, in its turn.
    void begin_company();
    // A company's copies end: its closing line, with its count, in its turn.
    void close_company(const QString& firma);

    // Publishes every staged file, in order, and logs each, with the entries kept behind them.
    void flush();
    // Flushes when one of the staged files lies in `folder`.
    void before_listing(const QString& folder);
    // Flushes when a staged file is to appear at `folder` or at one of its parents.
    void before_creating(const QString& folder);

private:
    // Staged files with what waits behind them, and the keys of their names.
    struct Stage {
        platform::StagedGroup group;
        WaitingEntries entries;  // from the first staged file on
        QSet<QString> temporary_keys;
        QSet<QString> folder_keys;  // of the staged files' folders
        QSet<QString> path_keys;    // of the staged files' final paths
        QStringList targets;        // the staged files' final paths, in order
        bool flush_begun = false;
    };

    // Writes out `entries` in order, `published` being the outcomes of their files.
    void write_out(WaitingEntries& entries, std::span<const platform::GroupPublish> published);
    // Has `add` put an item into the filling stage's entries while files wait; otherwise does
    // it at once.
    template <typename Add>
    void keep_or_apply(const Add& add);
    // Notes the item in the journal, where the run keeps one.
    void note(JournalKind kind, const QString& firma = {}, const QString& text = {},
              const QString& entry = {}, const QString& target = {});
    // Publishes the stage and does what its items stand for, in order.
    void publish(Stage& stage);
    // Begins the stage's flush, which makes the journal's items of its files durable too.
    void begin_flush(Stage& stage);
    // A full stage begins its flush, while the next one fills.
    void hand_over();
    // Publishes the stage whose flush was begun; then what waits in the filling stage
    // before its first file is done as well.
    void finish_flushing();
    bool holds_temporary(const QString& temp_key) const;
    // Flushes first when the file's temporary (of key `temp_key`) would be that of a file
    // staged already.
    void make_room(const QString& temp_key);
    // Adds the staged file; `fisier` and `entry` name it in its log entry.
    bool add(platform::StagedFile&& file, QString temp_key, const QString& folder,
             const QString& target, const QString& firma, const QString& fisier,
             const QString& entry, QString& error);
    // folder_key of `folder`, kept for the next call: a run's files come folder by folder.
    const QString& key_of_folder(const QString& folder);
    // The key of a staged file's final path, its folder's key followed by its name's.
    QString key_of_path(const QString& path);
    // What identifies the temporary of `name` in the folder of key `folder_key`.
    static QString temporary_key(const QString& folder_key, const QString& name);

    RunOutput& out;
    Counters& counters;
    CopyBatch* outer;      // the batch attached before this one
    Stage filling;         // the files being staged
    Stage flushing;        // a full stage, its flush under way
    bool writing = false;  // while entries that waited are written: others go straight on
    WaitingEntries::OpenArchive archive;  // the archive whose entries are being written out
    QString last_folder;
    QString last_folder_key;
};

// The batch attached to `out`, or `own`, made for this one call, when none is.
CopyBatch& batch_of(RunOutput& out, Counters& counters, std::optional<CopyBatch>& own);

}  // namespace arvesto
