#pragma once

// The copies of a run, written under temporary names and published together. A flush per
// file costs a disk commit each, which made a first full sync many times slower than a plain
// copy; a batch makes its files durable with one flush (platform::StagedGroup) and then gives
// them their final names in the order they were staged. The commit costs about as much for a
// few files as for a thousand, so the batch of a run that works on one company at a time spans
// companies up to its bound.
//
// The batch only stages and publishes: each staged file and archive is an item of its
// company's journal that waits until the batch settles it with its outcome, and the run logs
// it from there in its turn (RunOutput). A name that appeared meanwhile wins, silently, as with
// a single copy. The journal's items of a group reach the disk before its files get their names.
// A batch flushes before a folder that holds its temporaries is listed (the listing would remove
// them as stale), before a folder is created where one of its files is to appear, at its bound,
// and when destroyed. In a dry run nothing waits: a copy is planned at once.

#include "platform/file_ops.h"
#include "sync/company_journal.h"
#include "sync/run_output.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace arvesto {

class WriteAreas;

// What became of one document to copy: staged for publishing (copied), present already, left
// for the next cycle because its source was being written (deferred: changed since the run
// began or while read, or held by a writer), or failed.
enum class CopyOutcome { copied, present, deferred, failed };

class CopyBatch {
public:
    // `areas`, when given, tells where the run's folders lead, for two paths of one folder.
    CopyBatch(const ModuleContext& context, const WriteAreas* areas);
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;
    ~CopyBatch();

    // Copies `source` to `dest_folder` under the name `fisier`, for the company `firma` of
    // `out`, to be published at the next flush; in a dry run only plans the copy. Answers
    // failed with the description in `error` when the copy could not be written.
    CopyOutcome copy(RunOutput& out, const QString& source, const QString& dest_folder,
                     const QString& fisier, const QString& firma, QString& error);
    // Opens `file` for the archive entry that is to appear as `target`.
    bool open_entry(const QString& target, platform::StagedFile& file, QString& error);
    // Stages the entry `name` of the archive `fisier` of the company `firma`, written
    // completely into `file`.
    bool add_entry(RunOutput& out, platform::StagedFile&& file, const QString& target,
                   const QString& fisier, const QString& name, const QString& firma,
                   QString& error);
    // An archive's entries are staged under `staging` and shown together: once its files are
    // published, in its turn, the whole folder is given the name `target`
    // (platform::publish_folder). When that fails, or a file of it could not be published,
    // nothing of the archive is shown or counted, the folder is removed and "❌ [{firma}]
    // Eroare {fisier}: {e}" logged. abandon_archive instead drops the archive silently (the
    // caller logs why).
    void begin_archive(RunOutput& out, const QString& staging);
    void end_archive(RunOutput& out, const QString& target, const QString& fisier,
                     const QString& firma);
    void abandon_archive(RunOutput& out);

    // How many files wait for publishing.
    int waiting_files() const {
        return static_cast<int>(filling.group.size() + flushing.group.size());
    }
    // Publishes every staged file, in order, and settles each.
    void flush();
    // Begins the flush of the files staged last, to be published by the next flush while the
    // caller goes on with other work.
    void flush_in_background();
    // Flushes when one of the staged files lies in `folder`.
    void before_listing(const QString& folder);
    // Flushes when a staged file is to appear at `folder` or at one of its parents.
    void before_creating(const QString& folder);

private:
    // A step of a stage's publishing, in the order the run made them.
    struct Step {
        enum class Kind : char { file, archive_start, archive_end, archive_abandoned };
        Kind kind = Kind::file;
        CompanyJournal* journal = nullptr;
        std::size_t place = 0;  // of its item in the journal
        QString staging;        // an archive's
        QString target;         // an archive's folder
    };
    // Staged files with the steps among them, and the keys of their names.
    struct Stage {
        platform::StagedGroup group;
        std::vector<Step> steps;
        std::vector<CompanyJournal*> journals;  // of its steps, each once
        QSet<QString> temporary_keys;
        QSet<QString> folder_keys;  // of the staged files' folders
        QSet<QString> path_keys;    // of the staged files' final paths
        bool flush_begun = false;
    };
    // The archive being published, from its start to its end; it may span stages.
    struct OpenArchive {
        QString staging;
        std::optional<QString> failure;  // the first file that could not be published
    };

    bool waiting() const { return !filling.steps.empty() || !flushing.steps.empty(); }
    // Adds the step to the filling stage while files wait, else takes it at once.
    void step(Step next);
    void take(const Step& step, const platform::GroupPublish* published, bool& flushed);
    // Gives a complete archive its name, or drops it; settles its end.
    void finish_archive(const Step& step, bool& flushed);
    // Publishes the stage and settles its items, in order.
    void publish(Stage& stage);
    // Begins the stage's flush, which makes the journal's items of its files durable too.
    void begin_flush(Stage& stage);
    // A full stage begins its flush, while the next one fills.
    void hand_over();
    // Publishes the stage whose flush was begun.
    void finish_flushing();
    bool holds_temporary(const QString& temp_key) const;
    // Flushes first when the file's temporary (of key `temp_key`) would be that of a file
    // staged already.
    void make_room(const QString& temp_key);
    // Adds the staged file; `fisier` and `entry` name it in its log entry.
    bool add(RunOutput& out, platform::StagedFile&& file, QString temp_key, const QString& folder,
             const QString& target, const QString& firma, const QString& fisier,
             const QString& entry, QString& error);
    // folder_key of `folder`, kept for the next call: a run's files come folder by folder.
    const QString& key_of_folder(const QString& folder);
    // The key of a staged file's final path, its folder's key followed by its name's.
    QString key_of_path(const QString& path);
    // What identifies the temporary of `name` in the folder of key `folder_key`.
    static QString temporary_key(const QString& folder_key, const QString& name);

    const ModuleContext& ctx;
    const WriteAreas* areas;
    Stage filling;   // the files being staged
    Stage flushing;  // a full stage, its flush under way
    std::optional<OpenArchive> archive;
    QString last_folder;
    QString last_folder_key;
};

// Copies one document into `dest_folder` under its own name, through the batch of `out`, or
// one of its own for this call (flushed before it returns), which has "✔️ [{firma}] Copiat:
// {fisier}" logged and counted once the copy is published (copied: staged for that).
CopyOutcome copy_document(RunOutput& out, const QString& source, const QString& dest_folder,
                          const QString& fisier, const QString& firma, QString& error);

// The batch of `out` while alive: its own, or one made for this use when it has none, which
// is flushed and emptied into the log at the end of the use.
class BatchInUse {
public:
    explicit BatchInUse(RunOutput& run_output);
    BatchInUse(const BatchInUse&) = delete;
    BatchInUse& operator=(const BatchInUse&) = delete;
    ~BatchInUse();
    CopyBatch& batch() { return *used; }

private:
    RunOutput& out;
    std::optional<CopyBatch> own;
    CopyBatch* used;
};

}  // namespace arvesto
