#include "sync/copy_batch.h"

#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "platform/path_join.h"
#include "sync/presence.h"

#include <utility>

namespace arvesto {

namespace {

bool is_separator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Whether the path of key `inner` lies below (or is) the path of key `outer`.
bool is_at_or_below(const QString& inner, const QString& outer) {
    return inner.startsWith(outer) &&
           (inner.size() == outer.size() || is_separator(inner.at(outer.size())));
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

}  // namespace

CopyBatch::CopyBatch(const RunOutput& run_output, const QString& company, Counters& company_counters)
    : out(run_output), firma(company), counters(company_counters), outer(run_output.copies()) {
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
                            const QString& fisier, QString& error) {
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
    if (!platform::stage_copy(to_native(source), to_native(target), file, fs_error)) {
        error = describe(fs_error);
        return CopyOutcome::failed;
    }
    if (!add(std::move(file), std::move(temp_key),
             {fisier, QString(), folder, PresenceSet::key(target)}, error)) {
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
                          const QString& name, QString& error) {
    const QString folder = key_of_folder(parent_of(target));
    return add(std::move(file), temporary_key(folder, name_of(target)),
               {fisier, name, folder, PresenceSet::key(target)}, error);
}

QString CopyBatch::temporary_key(const QString& folder_key, const QString& name) {
    return folder_key + QLatin1Char('/') +
           PresenceSet::key(from_native(platform::temporary_name_for(to_native(name))));
}

const QString& CopyBatch::key_of_folder(const QString& folder) {
    if (folder != last_folder || last_folder_key.isNull()) {
        last_folder = folder;
        last_folder_key = folder_key(folder);
    }
    return last_folder_key;
}

bool CopyBatch::add(platform::StagedFile&& file, QString temp_key, Staged entry, QString& error) {
    platform::FsError fs_error;
    if (!group.add(std::move(file), fs_error)) {
        error = describe(fs_error);
        return false;
    }
    temporary_keys.insert(std::move(temp_key));
    staged.push_back(std::move(entry));
    if (group.full()) {
        flush();
    }
    return true;
}

void CopyBatch::make_room(const QString& temp_key) {
    // Two names that differ only in their first characters share a temporary name.
    if (temporary_keys.contains(temp_key)) {
        flush();
    }
}

void CopyBatch::flush() {
    if (staged.empty()) {
        return;
    }
    // Taken first: the entries logged below pass through the same RunOutput, which calls here.
    const std::vector<Staged> published = std::exchange(staged, {});
    temporary_keys.clear();
    const std::vector<platform::GroupPublish> outcomes = group.publish();
    for (std::size_t i = 0; i < published.size(); ++i) {
        const Staged& entry = published[i];
        switch (outcomes[i].outcome) {
        case platform::Publish::done:
            if (entry.entry.isEmpty()) {
                out.log(QStringLiteral("✔️ [") + firma + QStringLiteral("] Copiat: ") + entry.fisier);
            } else {
                out.log(QStringLiteral("✔️ [") + firma + QStringLiteral("] Extras: ") + entry.fisier +
                        QStringLiteral(" → ") + entry.entry);
            }
            counters.add_one();
            break;
        case platform::Publish::name_taken:
            break;
        case platform::Publish::failed:
            log_file_error(out, firma, entry.fisier, describe(outcomes[i].error));
            break;
        }
    }
}

void CopyBatch::before_listing(const QString& folder) {
    if (staged.empty()) {
        return;
    }
    const QString& key = key_of_folder(folder);
    for (const Staged& entry : staged) {
        if (entry.folder_key == key) {
            flush();
            return;
        }
    }
}

void CopyBatch::before_creating(const QString& folder) {
    if (staged.empty()) {
        return;
    }
    const QString& key = key_of_folder(folder);
    for (const Staged& entry : staged) {
        if (is_at_or_below(key, entry.path_key)) {
            flush();
            return;
        }
    }
}

CopyBatch& batch_of(const RunOutput& out, const QString& firma, Counters& counters,
                    std::optional<CopyBatch>& own) {
    if (CopyBatch* attached = out.copies()) {
        return *attached;
    }
    return own.emplace(out, firma, counters);
}

}  // namespace arvesto
