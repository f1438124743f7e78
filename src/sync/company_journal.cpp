#include "sync/company_journal.h"

#include <utility>

namespace arvesto {

void CompanyJournal::clear_to_write() {
    const std::lock_guard held(lock);
    cleared = true;
}

std::size_t CompanyJournal::add(JournalKind kind, const QString& firma, const QString& text,
                                const QString& entry, const QString& target, bool waits,
                                std::optional<platform::FileIdentity> identity) {
    JournalItem item{index, kind, firma, text, entry, target, identity};
    const bool on_disk = run != nullptr && kind != JournalKind::plan &&
                         kind != JournalKind::planned_copy && kind != JournalKind::processed &&
                         kind != JournalKind::no_destination;
    const std::lock_guard held(lock);
    if (on_disk) pending += journal_line(item);
    items.push_back({std::move(item), waits ? Outcome::waiting : Outcome::done, {}});
    if (waits) ++waiting;
    return taken + items.size() - 1;
}

void CompanyJournal::settle(std::size_t place, Outcome outcome, const QString& error) {
    const std::lock_guard held(lock);
    Item& item = items.at(place - taken);
    item.outcome = outcome;
    item.error = error;
    --waiting;
    if (outcome != Outcome::done && run != nullptr) {
        pending += journal_line(
            {index, JournalKind::not_published, {}, {}, {}, item.item.target, std::nullopt});
    }
}

void CompanyJournal::settled() {
    const std::lock_guard held(lock);
    if (finished) write_finished();
}

QString CompanyJournal::write_before_publish() {
    const std::lock_guard held(lock);
    if (run == nullptr) return {};
    const QString file = run->write(pending, true);
    pending.clear();
    return file;
}

void CompanyJournal::make_durable() {
    write_before_publish();
    if (run != nullptr) run->sync();
}

void CompanyJournal::finish() {
    const std::lock_guard held(lock);
    finished = true;
    write_finished();
}

void CompanyJournal::write_finished() {
    // Only what must survive: a company with nothing published needs no journal file; one whose
    // files still wait keeps its notes for their flush.
    if (pending.isEmpty()) return;
    const bool written = run != nullptr && cleared && !run->write(pending, false).isEmpty();
    if (written || waiting == 0) pending.clear();
}

std::vector<CompanyJournal::Item> CompanyJournal::take_ready(bool& all) {
    const std::lock_guard held(lock);
    std::vector<Item> out;
    while (!items.empty() && items.front().outcome != Outcome::waiting) {
        out.push_back(std::move(items.front()));
        items.pop_front();
        ++taken;
    }
    all = finished && items.empty();
    return out;
}

}  // namespace arvesto
