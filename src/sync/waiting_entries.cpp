#include "sync/waiting_entries.h"

#include "platform/fs_error_text.h"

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
    const std::vector<Item> due = std::exchange(items, {});
    std::size_t file = 0;
    for (const Item& item : due) {
        const bool is_file = item.kind == Item::Kind::file && file < published.size();
        apply(item, out, counters, is_file ? &published[file++] : nullptr);
    }
}

void WaitingEntries::apply(const Item& item, RunOutput& out, Counters& counters,
                           const platform::GroupPublish* published) {
    switch (item.kind) {
        case Item::Kind::file:
            if (published == nullptr) return;  // no outcome: the file was never published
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
            out.log(item.text);
            break;
        case Item::Kind::counted_entry:
            out.log(item.text);
            counters.add_one();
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
