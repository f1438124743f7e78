#pragma once

#include <QThread>

#include <algorithm>
#include <future>
#include <vector>

namespace arvesto {

// How many parts a piece of work over `bytes` bytes is cut into, to run side by side: one
// per 2 MiB, no more than the processors this process may run on, and at most 8.
inline qsizetype side_by_side_parts(qsizetype bytes) {
    constexpr qsizetype PART_BYTES = 2 * 1024 * 1024;
    constexpr qsizetype MAX_PARTS = 8;
    const auto processors = static_cast<qsizetype>(std::max(1, QThread::idealThreadCount()));
    return std::clamp<qsizetype>(bytes / PART_BYTES, 1, std::min(MAX_PARTS, processors));
}

// Runs task(0) .. task(count - 1) side by side, task(0) on the calling thread, each other
// one on a thread of its own that ends with it; returns when all are done. A failure of
// any task is raised here once all have ended.
template <typename Task>
void run_side_by_side(qsizetype count, const Task& task) {
    std::vector<std::future<void>> others;
    others.reserve(static_cast<std::size_t>(std::max<qsizetype>(count - 1, 0)));
    for (qsizetype part = 1; part < count; ++part)
        others.push_back(std::async(std::launch::async, task, part));
    std::exception_ptr failure;
    try {
        if (count > 0) task(0);
    } catch (...) {
        failure = std::current_exception();
    }
    for (auto& other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace arvesto
