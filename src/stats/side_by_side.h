#pragma once

#include <QThread>

#include <algorithm>
#include <future>
#include <vector>

namespace arvesto {

// How many threads to run `tasks` tasks side by side on: no more than the processors this
// process may run on, and at most 8.
inline qsizetype side_by_side_threads(qsizetype tasks) {
    constexpr qsizetype MAX_THREADS = 8;
    const auto processors = static_cast<qsizetype>(std::max(1, QThread::idealThreadCount()));
    return std::clamp<qsizetype>(tasks, 1, std::min(MAX_THREADS, processors));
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
