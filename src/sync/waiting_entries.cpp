#include "sync/waiting_entries.h"

#include "platform/fs_error_text.h"
#include "platform/native_path.h"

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

void WaitingEntries::add_archive_start(const QString& staging) {
    items.push_back({Item::Kind::archive_start, QString(), staging, QString()});
}

void WaitingEntries::add_archive_end(const QString& firma, const QString& fisier,
                                     const QString& target) {
    items.push_back({Item::Kind::archive_end, firma, fisier, target});
}

void WaitingEntries::add_archive_abandoned() {
    items.push_back({Item::Kind::archive_abandoned, QString(), QString(), QString()});
}

WaitingEntries WaitingEntries::take_leading() {
    const auto first_file = std::find_if(
        items.begin(), items.end(), [](const Item& item) { return item.kind == Item::Kind::file; });
    WaitingEntries leading;
    leading.items.assign(std::make_move_iterator(items.begin()),
                         std::make_move_iterator(first_file));
    items.erase(items.begin(), first_file);
    return leading;
}

void WaitingEntries::write_out(RunOutput& out, Counters& counters,
                               std::span<const platform::GroupPublish> published) {
    OpenArchive archive;
    write_out(out, counters, published, archive);
}

void WaitingEntries::write_out(RunOutput& out, Counters& counters,
                               std::span<const platform::GroupPublish> published,
                               OpenArchive& archive) {
    const std::vector<Item> due = std::exchange(items, {});
    std::size_t file = 0;
    for (const Item& item : due) {
        const bool is_file = item.kind == Item::Kind::file && file < published.size();
        apply(item, out, counters, is_file ? &published[file++] : nullptr, archive);
    }
}

void WaitingEntries::finish_archive(const Item& item, RunOutput& out, Counters& counters,
                                    OpenArchive& archive) {
    OpenArchive done = std::exchange(archive, OpenArchive());
    if (!done.failure) {
        platform::FsError error;
        switch (platform::publish_folder(to_native(done.staging), to_native(item.entry), error)) {
            case platform::Publish::done:
                for (const QString& msg : done.extracted) {
                    out.log(msg);
                    counters.add_one();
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
    if (done.failure) {
        // The user knows the target folder, not the staging one.
        log_file_error(out, item.firma, item.text, done.failure->replace(done.staging, item.entry));
    }
}

void WaitingEntries::apply(const Item& item, RunOutput& out, Counters& counters,
                           const platform::GroupPublish* published, OpenArchive& archive) {
    switch (item.kind) {
        case Item::Kind::file:
            if (published == nullptr) return;  // no outcome: the file was never published
            if (archive.open) {
                if (published->outcome == platform::Publish::done) {
                    archive.extracted.append(QStringLiteral("✔️ [") + item.firma +
                                             QStringLiteral("] Extras: ") + item.text +
                                             QStringLiteral(" → ") + item.entry);
                } else if (published->outcome == platform::Publish::failed && !archive.failure) {
                    archive.failure = describe(published->error);
                }
                return;
            }
            switch (published->outcome) {
                case platform::Publish::done:
                    if (item.entry.isEmpty()) {
                        out.log(QStringLiteral("✔️ [") + item.firma +
                                QStringLiteral("] Copiat: ") + item.text);
                    } else {
                        out.log(QStringLiteral("✔️ [") + item.firma +
                                QStringLiteral("] Extras: ") + item.text + QStringLiteral(" → ") +
                                item.entry);
                    }
                    counters.add_one();
                    break;
                case platform::Publish::name_taken:
                    break;
                case platform::Publish::failed:
                    log_file_error(out, item.firma, item.text, describe(published->error));
                    break;
            }
            break;
        case Item::Kind::entry:
            // It may be a failure report of several lines.
            out.log_lines(item.text);
            break;
        case Item::Kind::counted_entry:
            if (archive.open) {
                archive.extracted.append(item.text);
                break;
            }
            out.log(item.text);
            counters.add_one();
            break;
        case Item::Kind::archive_start:
            archive = OpenArchive();
            archive.open = true;
            archive.staging = item.text;
            break;
        case Item::Kind::archive_end:
            finish_archive(item, out, counters, archive);
            break;
        case Item::Kind::archive_abandoned:
            platform::remove_tree(to_native(std::exchange(archive, OpenArchive()).staging));
            break;
        case Item::Kind::company_start:
            counters.fisiere_firma = 0;
            break;
        case Item::Kind::company_total:
            log_company_total(out, item.firma, counters.fisiere_firma);
            break;
    }
}

}  // namespace arvesto
