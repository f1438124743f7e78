#include "sync/waiting_entries.h"

#include "platform/fs_error_text.h"
#include "platform/native_path.h"
#include "sync/journal.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace arvesto {

void WaitingEntries::add_file(const QString& firma, const QString& fisier, const QString& entry) {
    items.push_back({Item::Kind::file, firma, fisier, entry});
}

void WaitingEntries::add_entry(const QString& msg) {
    items.push_back({Item::Kind::entry, QString(), msg, QString()});
}

void WaitingEntries::add_counted(const QString& msg) {
    items.push_back({Item::Kind::counted_entry, QString(), msg, QString()});
}

void WaitingEntries::add_company_start() {
    items.push_back({Item::Kind::company_start, QString(), QString(), QString()});
}

void WaitingEntries::add_company_total(const QString& firma) {
    items.push_back({Item::Kind::company_total, firma, QString(), QString()});
}

// With no file queued, `first_file` is the end and the whole queue is taken. From entry, company
// total, file, entry, the first two are returned and the last two stay, in order.
WaitingEntries WaitingEntries::take_leading() {
    const auto first_file = std::find_if(
        items.begin(), items.end(), [](const Item& item) { return item.kind == Item::Kind::file; });
    WaitingEntries leading;
    leading.items.assign(std::make_move_iterator(items.begin()),
                         std::make_move_iterator(first_file));
    items.erase(items.begin(), first_file);
    return leading;
}

void WaitingEntries::add_archive_start(const QString& staging) {
    items.push_back({Item::Kind::archive_start, QString(), staging, QString()});
}

void WaitingEntries::add_archive_end(const QString& target, const QString& fisier,
                                     const QString& firma) {
    items.push_back({Item::Kind::archive_end, firma, fisier, target});
}

void WaitingEntries::add_archive_abandoned() {
    items.push_back({Item::Kind::archive_abandoned, QString(), QString(), QString()});
}

void WaitingEntries::write_out(RunOutput& out, Counters& counters,
                               std::span<const platform::GroupPublish> published,
                               OpenArchive& archive) {
    const std::vector<Item> due = std::exchange(items, {});
    Turn turn{out, counters, archive, false};
    std::size_t file = 0;
    for (const Item& item : due) {
        // Only file items advance `file`: for file, entry, file with two outcomes, the files take
        // published[0] and published[1]. A file past the end of `published` gets null, which
        // `apply` skips without logging or counting.
        const bool is_file = item.kind == Item::Kind::file && file < published.size();
        apply(item, turn, is_file ? &published[file++] : nullptr);
    }
}

void WaitingEntries::apply_file(const Item& item, Turn& turn,
                                const platform::GroupPublish& published) {
    if (turn.archive.open) {
        if (published.outcome == platform::Publish::done) {
            turn.archive.extracted.append(copied_entry(item.firma, item.text, item.entry));
        } else if (published.outcome == platform::Publish::failed && !turn.archive.failure) {
            turn.archive.failure = describe(published.error);
        }
        return;
    }
    switch (published.outcome) {
        case platform::Publish::done:
            turn.out.log(copied_entry(item.firma, item.text, item.entry));
            turn.counters.add_one();
            break;
        case platform::Publish::name_taken:
            break;
        case platform::Publish::failed:
            log_file_error(turn.out, item.firma, item.text, describe(published.error));
            break;
    }
}

void WaitingEntries::finish_archive(const Item& item, Turn& turn) {
    OpenArchive done = std::exchange(turn.archive, OpenArchive());
    platform::FsError error;
    if (!done.failure && turn.out.destination_lost()) {
        // Another run took the destination over and may have removed parts of the folder.
        done.failure = QStringLiteral("the destination's lock was taken over by another run");
    }
    if (!done.failure && !turn.flushed) {
        // The archive's end is durable in the journal before its folder gets its name.
        if (CompanyJournal* journal = turn.out.journal()) journal->make_durable();
        if (platform::flush_renames(to_native(done.staging), error)) {
            turn.flushed = true;
        } else {
            done.failure = describe(error);
        }
    }
    if (!done.failure) {
        switch (platform::publish_folder(to_native(done.staging), to_native(item.entry), error)) {
            case platform::Publish::done:
                for (const QString& msg : done.extracted) {
                    turn.out.log(msg);
                    turn.counters.add_one();
                }
                return;
            case platform::Publish::name_taken:
                break;
            case platform::Publish::failed:
                done.failure = describe(error);
                break;
        }
    }
    platform::remove_tree(to_native(done.staging));
    if (CompanyJournal* journal = turn.out.journal()) {
        journal->note(JournalKind::not_published, {}, {}, {}, item.entry);
    }
    if (done.failure) {
        // The user knows the target folder, not the staging one.
        log_file_error(turn.out, item.firma, item.text,
                       done.failure->replace(done.staging, item.entry));
    }
}

void WaitingEntries::apply(const Item& item, Turn& turn, const platform::GroupPublish* published) {
    switch (item.kind) {
        case Item::Kind::file:
            if (published != nullptr) apply_file(item, turn, *published);
            break;
        // Not held back by an open archive: the entry is logged at once, ahead of the archive's
        // own lines.
        case Item::Kind::entry:
            // It may be a failure report of several lines.
            turn.out.log_lines(item.text);
            break;
        case Item::Kind::counted_entry:
            if (turn.archive.open) {
                turn.archive.extracted.append(item.text);
                break;
            }
            turn.out.log(item.text);
            turn.counters.add_one();
            break;
        case Item::Kind::archive_start:
            turn.archive = OpenArchive();
            turn.archive.open = true;
            turn.archive.staging = item.text;
            break;
        case Item::Kind::archive_end:
            finish_archive(item, turn);
            break;
        case Item::Kind::archive_abandoned:
            platform::remove_tree(to_native(std::exchange(turn.archive, OpenArchive()).staging));
            break;
        // Reset in its turn, not when queued, because files of the previous company may still be
        // ahead in the queue and belong to that company's total.
        case Item::Kind::company_start:
            turn.counters.fisiere_firma = 0;
            break;
        case Item::Kind::company_total:
            log_company_total(turn.out, item.firma, turn.counters.fisiere_firma);
            break;
    }
}

}  // namespace arvesto
