#include "stats/recent_lines.h"

#include <algorithm>
#include <vector>

namespace arvesto {

void RecentLines::offer(std::chrono::local_seconds stamp, QByteArrayView line) {
    keep({stamp, 0, line, {}});
}

void RecentLines::keep(Entry entry) {
    if (capacity_ == 0) return;
    // A later offer with the same stamp is newer than any held, so only an earlier stamp
    // than the oldest held loses.
    if (kept_.size() == capacity_ && entry.stamp < kept_.front().stamp) return;
    entry.order = offered_++;
    // Logs are mostly in time order: the place is nearly always at the back.
    if (kept_.empty() || kept_.back().stamp <= entry.stamp) {
        kept_.push_back(std::move(entry));
    } else {
        const auto place =
            std::upper_bound(kept_.begin(), kept_.end(), entry.stamp,
                             [](auto stamp, const Entry& held) { return stamp < held.stamp; });
        kept_.insert(place, std::move(entry));
    }
    if (kept_.size() > capacity_) kept_.pop_front();
}

void RecentLines::append(RecentLines&& later) {
    std::vector<Entry> entries(std::make_move_iterator(later.kept_.begin()),
                               std::make_move_iterator(later.kept_.end()));
    later.kept_.clear();
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (Entry& entry : entries) keep(std::move(entry));
}

void RecentLines::hold() {
    // One copy for all of them, made whole before any line views it: this runs once per block
    // read.
    QByteArray copies;
    for (const Entry& entry : kept_)
        if (entry.copies.isNull()) copies.append(entry.line);
    if (copies.isEmpty()) return;
    qsizetype at = 0;
    for (Entry& entry : kept_) {
        if (!entry.copies.isNull()) continue;
        entry.line = QByteArrayView(copies.constData() + at, entry.line.size());
        entry.copies = copies;
        at += entry.line.size();
    }
}

QStringList RecentLines::ascending(const std::function<QString(QByteArrayView)>& text_of) const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(kept_.size()));
    for (const Entry& entry : kept_) lines.append(text_of(entry.line));
    return lines;
}

}  // namespace arvesto
