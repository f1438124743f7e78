#include "sync/copy_batch.h"

#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "sync/destination_lock.h"
#include "sync/presence.h"
#include "sync/write_areas.h"

#include <utility>
#include <vector>

namespace arvesto {

namespace {

bool is_separator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The key of a folder's path, without trailing separators.
QString folder_key(const QString& folder) {
    // A lone separator is kept, so the root does not become an empty path: "a/b//" gives "a/b",
    // "/" stays "/".
    qsizetype end = folder.size();
    while (end > 1 && is_separator(folder.at(end - 1))) {
        --end;
    }
    return PresenceSet::key(folder.left(end));
}

// "/a/b.txt" gives "/a", "/a" gives "/", and a bare name gives an empty path.
QString parent_of(const QString& path) {
    qsizetype end = path.size();
    while (end > 0 && !is_separator(path.at(end - 1))) {
        --end;
    }
    while (end > 1 && is_separator(path.at(end - 1))) {
        --end;
    }
    return path.left(end);
}

// A path without separators is returned whole; one that ends in a separator gives an empty name.
QString name_of(const QString& path) {
    qsizetype start = path.size();
    while (start > 0 && !is_separator(path.at(start - 1))) {
        --start;
    }
    return path.mid(start);
}

// Whether `path_key` or a folder above it is one of `keys`.
bool at_or_below_one_of(const QString& path_key, const QSet<QString>& keys) {
    if (keys.contains(path_key)) {
        return true;
    }
    // For "a/b/c" this tries "a/b" and then "a". Cutting only at separators keeps "a/bc" from
    // counting as below "a/b".
    for (qsizetype i = path_key.size() - 1; i > 0; --i) {
        if (is_separator(path_key.at(i)) && keys.contains(path_key.left(i))) {
            return true;
        }
    }
    return false;
}

}  // namespace

CopyBatch::CopyBatch(const ModuleContext& context, const WriteAreas* run_areas)
    : ctx(context), areas(run_areas) {}

CopyBatch::~CopyBatch() {
    try {
        flush();
    } catch (...) {
        // The files published are in place, the others removed with the group.
    }
}

CopyOutcome CopyBatch::copy(RunOutput& out, const QString& source, const QString& dest_folder,
                            const QString& fisier, const QString& firma, QString& error) {
    const QString target = path_join(dest_folder, fisier);
    if (out.dry_run()) {
        if (!out.first_plan_for(target)) {
            return CopyOutcome::present;
        }
        out.plan_copy(QStringLiteral("copy ") + source + QStringLiteral(" -> ") + target);
        return CopyOutcome::copied;
    }
    const QString folder = key_of_folder(dest_folder);
    QString temp_key = temporary_key(folder, fisier);
    make_room(temp_key);
    platform::StagedFile file;
    platform::FsError fs_error;
    if (!platform::stage_copy(to_native(source), to_native(target), file, fs_error, ctx.began)) {
        error = describe(fs_error);
        return platform::source_in_flux(fs_error) ? CopyOutcome::deferred : CopyOutcome::failed;
    }
    if (!add(out, std::move(file), std::move(temp_key), folder, target, firma, fisier, QString(),
             error)) {
        return CopyOutcome::failed;
    }
    return CopyOutcome::copied;
}

bool CopyBatch::open_entry(const QString& target, platform::StagedFile& file, QString& error) {
    // The entry is written into its temporary as soon as it is open, so a clash has to be resolved
    // here and not in add_entry.
    make_room(temporary_key(key_of_folder(parent_of(target)), name_of(target)));
    platform::FsError fs_error;
    if (!file.open(to_native(target), fs_error)) {
        error = describe(fs_error);
        return false;
    }
    return true;
}

bool CopyBatch::add_entry(RunOutput& out, platform::StagedFile&& file, const QString& target,
                          const QString& fisier, const QString& name, const QString& firma,
                          QString& error) {
    const QString folder = key_of_folder(parent_of(target));
    return add(out, std::move(file), temporary_key(folder, name_of(target)), folder, target, firma,
               fisier, name, error);
}

QString CopyBatch::temporary_key(const QString& folder_key, const QString& name) {
    return folder_key + QLatin1Char('/') +
           PresenceSet::key(from_native(platform::temporary_name_for(to_native(name))));
}

const QString& CopyBatch::key_of_folder(const QString& folder) {
    if (folder != last_folder || last_folder_key.isNull()) {
        last_folder = folder;
        last_folder_key = areas != nullptr ? areas->key(folder) : folder_key(folder);
    }
    return last_folder_key;
}

QString CopyBatch::key_of_path(const QString& path) {
    const QString parent = parent_of(path);
    return key_of_folder(parent) + PresenceSet::key(path.mid(parent.size()));
}

bool CopyBatch::add(RunOutput& out, platform::StagedFile&& file, QString temp_key,
                    const QString& folder, const QString& target, const QString& firma,
                    const QString& fisier, const QString& entry, QString& error) {
    platform::FsError fs_error;
    std::optional<platform::FileIdentity> identity;
    if (!filling.group.add(std::move(file), fs_error, &identity)) {
        error = describe(fs_error);
        return false;
    }
    filling.temporary_keys.insert(std::move(temp_key));
    filling.folder_keys.insert(folder);
    filling.path_keys.insert(key_of_path(target));
    CompanyJournal& journal = out.journal();
    const std::size_t place =
        journal.add(JournalKind::file, firma, fisier, entry, target, true, identity);
    step({Step::Kind::file, &journal, place, {}, target});
    if (filling.group.full()) {
        hand_over();
    }
    return true;
}

// Files in `flushing` hold their temporary names until published, so both stages count.
bool CopyBatch::holds_temporary(const QString& temp_key) const {
    return filling.temporary_keys.contains(temp_key) || flushing.temporary_keys.contains(temp_key);
}

void CopyBatch::make_room(const QString& temp_key) {
    // Two names that differ only in their first characters share a temporary name.
    if (holds_temporary(temp_key)) {
        // One flush empties both stages and so frees the name, whichever stage held it.
        flush();
    }
}

void CopyBatch::step(Step next) {
    if (next.kind == Step::Kind::file || waiting()) {
        if (filling.journals.empty() || filling.journals.back() != next.journal) {
            filling.journals.push_back(next.journal);
        }
        filling.steps.push_back(std::move(next));
        return;
    }
    bool flushed = false;
    take(next, nullptr, flushed);
    next.journal->settled();
}

void CopyBatch::begin_archive(RunOutput& out, const QString& staging) {
    // The folder keeps its identity when it takes the target's name: a replay tells by it
    // whether the folder there is this run's.
    out.journal().add(JournalKind::archive_start, {}, {}, {}, staging, false,
                      platform::identity_at(to_native(staging)));
    step({Step::Kind::archive_start, &out.journal(), 0, staging, {}});
}

void CopyBatch::end_archive(RunOutput& out, const QString& target, const QString& fisier,
                            const QString& firma) {
    if (waiting()) {
        // Until renamed, the archive's folder is to appear at `target`, and a listing of the
        // folder beside it would remove the staging folder as stale.
        filling.folder_keys.insert(key_of_folder(parent_of(target)));
        filling.folder_keys.insert(key_of_folder(target));
        filling.path_keys.insert(key_of_path(target));
    }
    const std::size_t place =
        out.journal().add(JournalKind::archive_end, firma, fisier, {}, target, true);
    step({Step::Kind::archive_end, &out.journal(), place, {}, target});
}

void CopyBatch::abandon_archive(RunOutput& out) {
    out.journal().add(JournalKind::archive_abandoned);
    step({Step::Kind::archive_abandoned, &out.journal(), 0, {}, {}});
}

void CopyBatch::take(const Step& step, const platform::GroupPublish* published, bool& flushed) {
    switch (step.kind) {
        case Step::Kind::file: {
            Outcome outcome = Outcome::failed;
            QString error;
            switch (published->outcome) {
                case platform::Publish::done:
                    outcome = Outcome::done;
                    break;
                case platform::Publish::name_taken:
                    outcome = Outcome::name_taken;
                    break;
                case platform::Publish::failed:
                    error = describe(published->error);
                    if (archive && !archive->failure) archive->failure = error;
                    break;
            }
            step.journal->settle(step.place, outcome, error);
            break;
        }
        case Step::Kind::archive_start:
            archive = OpenArchive{step.staging, std::nullopt};
            break;
        case Step::Kind::archive_end:
            finish_archive(step, flushed);
            break;
        case Step::Kind::archive_abandoned:
            if (archive) platform::remove_tree(to_native(archive->staging));
            archive.reset();
            break;
    }
}

void CopyBatch::finish_archive(const Step& step, bool& flushed) {
    OpenArchive done = archive.value_or(OpenArchive{});
    archive.reset();
    platform::FsError error;
    if (!done.failure && ctx.destination != nullptr && ctx.destination->lost()) {
        // Another run took the destination over and may have removed parts of the folder.
        done.failure = QStringLiteral("the destination's lock was taken over by another run");
    }
    if (!done.failure && !flushed) {
        // The archive's end is durable in the journal before its folder gets its name.
        step.journal->make_durable();
        if (platform::flush_renames(to_native(done.staging), error)) {
            flushed = true;
        } else {
            done.failure = describe(error);
        }
    }
    Outcome outcome = Outcome::name_taken;
    if (!done.failure) {
        switch (platform::publish_folder(to_native(done.staging), to_native(step.target), error)) {
            case platform::Publish::done:
                step.journal->settle(step.place, Outcome::done);
                return;
            case platform::Publish::name_taken:
                break;
            case platform::Publish::failed:
                done.failure = describe(error);
                break;
        }
    }
    platform::remove_tree(to_native(done.staging));
    if (done.failure) {
        outcome = Outcome::failed;
        // The user knows the target folder, not the staging one.
        done.failure->replace(done.staging, step.target);
    }
    step.journal->settle(step.place, outcome, done.failure.value_or(QString()));
}

void CopyBatch::publish(Stage& stage) {
    Stage published = std::exchange(stage, Stage());
    if (!published.flush_begun) {
        begin_flush(published);
    }
    const std::vector<platform::GroupPublish> outcomes = published.group.publish();
    std::size_t file = 0;
    // What the archives of this stage wrote is made durable by one flush.
    bool flushed = false;
    for (const Step& next : published.steps) {
        const bool is_file = next.kind == Step::Kind::file;
        take(next, is_file ? &outcomes.at(file++) : nullptr, flushed);
    }
    for (CompanyJournal* journal : published.journals) {
        journal->settled();
    }
}

void CopyBatch::begin_flush(Stage& stage) {
    // A file that gets its name before its item is durable would be lost to the log by a crash.
    QString file;
    for (CompanyJournal* journal : stage.journals) {
        const QString written = journal->write_before_publish();
        if (!written.isEmpty()) file = written;
    }
    if (!file.isEmpty()) {
        platform::FsError ignored;  // the journal then only outlives the process
        stage.group.flush_also(to_native(file), ignored);
    }
    stage.flush_begun = true;
    stage.group.begin_publish();
}

void CopyBatch::hand_over() {
    finish_flushing();
    begin_flush(filling);
    flushing = std::exchange(filling, Stage());
}

void CopyBatch::finish_flushing() {
    if (!flushing.steps.empty()) {
        publish(flushing);
    }
}

void CopyBatch::flush() {
    finish_flushing();
    if (!filling.steps.empty()) {
        publish(filling);
    }
}

void CopyBatch::flush_in_background() {
    if (!filling.steps.empty()) {
        hand_over();
    }
}

void CopyBatch::before_listing(const QString& folder) {
    if (!waiting()) {
        return;
    }
    const QString& key = key_of_folder(folder);
    // Only the folder itself matters here, as a listing does not reach into its subfolders;
    // before_creating looks at parents too.
    if (filling.folder_keys.contains(key) || flushing.folder_keys.contains(key)) {
        flush();
    }
}

void CopyBatch::before_creating(const QString& folder) {
    if (!waiting()) {
        return;
    }
    const QString& key = key_of_folder(folder);
    // If a file is to appear at "d/x", creating "d/x/y" would first make a folder "d/x" and take
    // the file's name.
    if (at_or_below_one_of(key, filling.path_keys) || at_or_below_one_of(key, flushing.path_keys)) {
        flush();
    }
}

CopyOutcome copy_document(RunOutput& out, const QString& source, const QString& dest_folder,
                          const QString& fisier, const QString& firma, QString& error) {
    BatchInUse use(out);
    return use.batch().copy(out, source, dest_folder, fisier, firma, error);
}

BatchInUse::BatchInUse(RunOutput& run_output) : out(run_output), used(run_output.copies()) {
    if (used == nullptr) {
        used = &own.emplace(out.context(), out.write_areas());
        out.hold_copies(used);
    }
}

BatchInUse::~BatchInUse() {
    if (!own) return;
    out.hold_copies(nullptr);
    own.reset();
    try {
        out.empty_own();
    } catch (...) {
        // Logging failed: what the files published are is on disk.
    }
}

}  // namespace arvesto
