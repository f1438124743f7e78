#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

namespace arvesto {

// Keeps, of all the lines offered, the `capacity` with the latest time stamps; of lines with
// equal stamps the later offered win. It never holds more than `capacity` lines. A line is
// held first as a view into the bytes being read and copied before those go.
class RecentLines {
public:
    explicit RecentLines(std::size_t capacity) : capacity_(capacity) {}

    void offer(std::chrono::local_seconds stamp, QByteArrayView line);

    // Takes over the lines of `later`, as if they had been offered here after all of this
    // one's, in the order in which they were offered there.
    void append(RecentLines&& later);

    // Copies the lines still held as views into memory of their own.
    void hold();

    // The texts, made by `text_of`, of the lines held, oldest first, equal stamps in the order
    // offered.
    QStringList ascending(const std::function<QString(QByteArrayView)>& text_of) const;

private:
    struct Entry {
        std::chrono::local_seconds stamp;
        std::uint64_t order;
        QByteArrayView line;
        QByteArray copies;  // the copies that `line` views, once held
    };
    void keep(Entry entry);

    std::size_t capacity_;
    std::uint64_t offered_ = 0;
    std::deque<Entry> kept_;  // by stamp, equal stamps in the order offered
};

}  // namespace arvesto
