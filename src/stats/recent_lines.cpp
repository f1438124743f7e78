#include "stats/recent_lines.h"

#include <algorithm>

namespace arvesto {

bool RecentLines::newer(const Entry& a, const Entry& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.order > b.order;
}

void RecentLines::offer(std::chrono::local_seconds stamp, QByteArrayView line) { keep({stamp, 0, line, {}}); }

void RecentLines::keep(Entry entry) {
    if (capacity_ == 0) return;
    entry.order = offered_++;
    if (heap_.size() < capacity_) {
        heap_.push_back(std::move(entry));
        std::push_heap(heap_.begin(), heap_.end(), newer);
        return;
    }
    // A later offer with the same stamp is newer than the oldest held, so only an earlier
    // stamp loses.
    if (entry.stamp < heap_.front().stamp) return;
    std::pop_heap(heap_.begin(), heap_.end(), newer);
    heap_.back() = std::move(entry);
    std::push_heap(heap_.begin(), heap_.end(), newer);
}

void RecentLines::append(RecentLines&& later) {
    std::vector<Entry> entries = std::move(later.heap_);
    later.heap_.clear();
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (Entry& entry : entries) keep(std::move(entry));
}

void RecentLines::resolve(const std::function<QString(QByteArrayView)>& text_of) {
    for (Entry& entry : heap_) {
        if (entry.pending.isNull()) continue;
        entry.text = text_of(entry.pending);
        entry.pending = {};
    }
}

QStringList RecentLines::ascending() const {
    std::vector<const Entry*> order;
    order.reserve(heap_.size());
    for (const Entry& entry : heap_) order.push_back(&entry);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return newer(*b, *a); });
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(order.size()));
    for (const Entry* entry : order) lines.append(entry->text);
    return lines;
}

}  // namespace arvesto
