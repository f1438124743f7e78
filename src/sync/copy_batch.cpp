#include "sync/copy_batch.h"

#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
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
    qsizetype end = folder.size();
    while (end > 1 && is_separator(folder.at(end - 1))) {
        --end;
    }
    return PresenceSet::key(folder.left(end));
}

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
    for (qsizetype i = path_key.size() - 1; i > 0; --i) {
        if (is_separator(path_key.at(i)) && keys.contains(path_key.left(i))) {
            return true;
        }
    }
    return false;
}

}  // namespace

CopyBatch::CopyBatch(RunOutput& run_output, Counters& run_counters)
    : out(run_output), counters(run_counters), outer(run_output.copies()) {
    out.hold_copies(this);
}

CopyBatch::~CopyBatch() {
    try {
        flush();
    } catch (...) {
        // Logging failed: the files published are in place, the others removed with the group.
    }
    out.hold_copies(outer);
}

CopyOutcome CopyBatch::copy(const QString& source, const QString& dest_folder,
                            const QString& fisier, const QString& firma, QString& error) {
    const QString target = path_join(dest_folder, fisier);
    if (out.dry_run()) {
        if (!out.first_plan_for(target)) {
            return CopyOutcome::present;
        }
        out.plan(QStringLiteral("copy ") + source + QStringLiteral(" -> ") + target);
        counters.add_one();
        return CopyOutcome::copied;
    }
    const QString folder = key_of_folder(dest_folder);
    QString temp_key = temporary_key(folder, fisier);
    make_room(temp_key);
    platform::StagedFile file;
    platform::FsError fs_error;
    if (!platform::stage_copy(to_native(source), to_native(target), file, fs_error,
                              out.context().began)) {
        error = describe(fs_error);
        return platform::source_in_flux(fs_error) ? CopyOutcome::deferred : CopyOutcome::failed;
    }
    if (!add(std::move(file), std::move(temp_key), folder, target, firma, fisier, QString(),
             error)) {
        return CopyOutcome::failed;
    }
    return CopyOutcome::copied;
}

bool CopyBatch::open_entry(const QString& target, platform::StagedFile& file, QString& error) {
    make_room(temporary_key(key_of_folder(parent_of(target)), name_of(target)));
    platform::FsError fs_error;
    if (!file.open(to_native(target), fs_error)) {
        error = describe(fs_error);
        return false;
    }
    return true;
}

bool CopyBatch::add_entry(platform::StagedFile&& file, const QString& target, const QString& fisier,
                          const QString& name, const QString& firma, QString& error) {
    const QString folder = key_of_folder(parent_of(target));
    return add(std::move(file), temporary_key(folder, name_of(target)), folder, target, firma,
               fisier, name, error);
}

QString CopyBatch::temporary_key(const QString& folder_key, const QString& name) {
    return folder_key + QLatin1Char('/') +
           PresenceSet::key(from_native(platform::temporary_name_for(to_native(name))));
}

const QString& CopyBatch::key_of_folder(const QString& folder) {
    if (folder != last_folder || last_folder_key.isNull()) {
        last_folder = folder;
        const WriteAreas* areas = out.write_areas();
        last_folder_key = areas != nullptr ? areas->key(folder) : folder_key(folder);
    }
    return last_folder_key;
}

QString CopyBatch::key_of_path(const QString& path) {
    const QString parent = parent_of(path);
    return key_of_folder(parent) + PresenceSet::key(path.mid(parent.size()));
}

bool CopyBatch::add(platform::StagedFile&& file, QString temp_key, const QString& folder,
                    const QString& target, const QString& firma, const QString& fisier,
                    const QString& entry, QString& error) {
    platform::FsError fs_error;
    if (!filling.group.add(std::move(file), fs_error)) {
        error = describe(fs_error);
        return false;
    }
    filling.temporary_keys.insert(std::move(temp_key));
    filling.folder_keys.insert(folder);
    filling.path_keys.insert(key_of_path(target));
    filling.targets.append(target);
    filling.entries.add_file(firma, fisier, entry);
    note(JournalKind::file, firma, fisier, entry, target);
    if (filling.group.full()) {
        hand_over();
    }
    return true;
}

bool CopyBatch::holds_temporary(const QString& temp_key) const {
    return filling.temporary_keys.contains(temp_key) || flushing.temporary_keys.contains(temp_key);
}

void CopyBatch::make_room(const QString& temp_key) {
    // Two names that differ only in their first characters share a temporary name.
    if (holds_temporary(temp_key)) {
        flush();
    }
}

void CopyBatch::note(JournalKind kind, const QString& firma, const QString& text,
                     const QString& entry, const QString& target) {
    if (CompanyJournal* journal = out.journal()) {
        journal->note(kind, firma, text, entry, target);
    }
}

template <typename Add>
void CopyBatch::keep_or_apply(const Add& add) {
    if (waiting()) {
        add(filling.entries);
        return;
    }
    WaitingEntries now;
    add(now);
    write_out(now, {});
}

void CopyBatch::begin_archive(const QString& staging) {
    note(JournalKind::archive_start, {}, {}, {}, staging);
    keep_or_apply([&](WaitingEntries& entries) { entries.add_archive_start(staging); });
}

void CopyBatch::end_archive(const QString& target, const QString& fisier, const QString& firma) {
    if (waiting()) {
        // Until renamed, the archive's folder is to appear at `target`, and a listing of the
        // folder beside it would remove the staging folder as stale.
        filling.folder_keys.insert(key_of_folder(parent_of(target)));
        filling.folder_keys.insert(key_of_folder(target));
        filling.path_keys.insert(key_of_path(target));
    }
    note(JournalKind::archive_end, firma, fisier, {}, target);
    keep_or_apply([&](WaitingEntries& entries) { entries.add_archive_end(target, fisier, firma); });
}

void CopyBatch::abandon_archive() {
    note(JournalKind::archive_abandoned);
    keep_or_apply([](WaitingEntries& entries) { entries.add_archive_abandoned(); });
}

void CopyBatch::log_entry(const QString& msg) {
    note(JournalKind::entry, {}, msg);
    keep_or_apply([&](WaitingEntries& entries) { entries.add_entry(msg); });
}

void CopyBatch::log_counted(const QString& msg) {
    note(JournalKind::counted, {}, msg);
    keep_or_apply([&](WaitingEntries& entries) { entries.add_counted(msg); });
}

void CopyBatch::begin_company() {
    note(JournalKind::company_start);
    keep_or_apply([](WaitingEntries& entries) { entries.add_company_start(); });
}

void CopyBatch::close_company(const QString& firma) {
    note(JournalKind::company_total, firma);
    keep_or_apply([&](WaitingEntries& entries) { entries.add_company_total(firma); });
}

void CopyBatch::write_out(WaitingEntries& entries,
                          std::span<const platform::GroupPublish> published) {
    // The entries logged below pass through the same RunOutput, which must not keep them.
    const bool was_writing = std::exchange(writing, true);
    entries.write_out(out, counters, published, archive);
    writing = was_writing;
}

void CopyBatch::publish(Stage& stage) {
    Stage published = std::exchange(stage, Stage());
    CompanyJournal* journal = out.journal();
    if (journal != nullptr && !published.flush_begun) {
        begin_flush(published);
    }
    const std::vector<platform::GroupPublish> outcomes = published.group.publish();
    if (journal != nullptr) {
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i].outcome != platform::Publish::done) {
                journal->note(JournalKind::not_published, {}, {}, {},
                              published.targets.at(static_cast<qsizetype>(i)));
            }
        }
    }
    write_out(published.entries, outcomes);
}

void CopyBatch::begin_flush(Stage& stage) {
    // A file that gets its name before its item is durable would be lost to the log by a crash.
    CompanyJournal* journal = out.journal();
    if (journal != nullptr && !stage.targets.isEmpty()) {
        const QString file = journal->write_before_publish();
        platform::FsError ignored;  // the journal then only outlives the process
        if (!file.isEmpty()) stage.group.flush_also(to_native(file), ignored);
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
    if (flushing.entries.empty()) {
        return;
    }
    publish(flushing);
    WaitingEntries ready = filling.entries.take_leading();
    write_out(ready, {});
}

void CopyBatch::flush() {
    finish_flushing();
    if (!filling.entries.empty()) {
        publish(filling);
    }
}

void CopyBatch::before_listing(const QString& folder) {
    if (!waiting()) {
        return;
    }
    const QString& key = key_of_folder(folder);
    if (filling.folder_keys.contains(key) || flushing.folder_keys.contains(key)) {
        flush();
    }
}

void CopyBatch::before_creating(const QString& folder) {
    if (!waiting()) {
        return;
    }
    const QString& key = key_of_folder(folder);
    if (at_or_below_one_of(key, filling.path_keys) || at_or_below_one_of(key, flushing.path_keys)) {
        flush();
    }
}

CopyBatch& batch_of(RunOutput& out, Counters& counters, std::optional<CopyBatch>& own) {
    if (CopyBatch* attached = out.copies()) {
        return *attached;
    }
    return own.emplace(out, counters);
}

}  // namespace arvesto
