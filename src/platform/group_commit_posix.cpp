#include "platform/group_commit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <tuple>
#include <utility>

namespace arvesto::platform {

GroupCommit::GroupCommit(Flush flush) : flush_file_system(std::move(flush)) {}

void GroupCommit::arrive(Writer& writer) {
    const std::lock_guard lock(mutex);
    writer.served = false;
    arrived.push_back(&writer);
}

int GroupCommit::wait(Writer& writer) {
    std::unique_lock lock(mutex);
    while (!writer.served) {
        if (flushing) {
            // That flush may have begun before this writer's writes were done.
            served.wait(lock);
            continue;
        }
        // Not served and no flush running: the writer is among those arrived since the last
        // flush began, and begins the one that serves them all.
        const std::vector<Writer*> batch = std::exchange(arrived, {});
        const Writer* first = *std::min_element(
            batch.begin(), batch.end(),
            [](const Writer* a, const Writer* b) { return a->opened < b->opened; });
        const int descriptor = first->descriptor;
        flushing = true;
        lock.unlock();
        const int code = flush_file_system(descriptor);
        lock.lock();
        for (Writer* member : batch) {
            member->code = code;
            member->served = true;
        }
        flushing = false;
        served.notify_all();
    }
    return writer.code;
}

std::uint64_t next_opening() {
    static std::atomic<std::uint64_t> openings{0};
    return openings.fetch_add(1) + 1;
}

GroupCommit& file_system_commit(std::uint64_t device) {
    // Never destroyed: a flush may still run on another thread while the process exits.
    static std::mutex& mutex = *new std::mutex;
    static auto& commits = *new std::map<std::uint64_t, GroupCommit>;
    const std::lock_guard lock(mutex);
    auto found = commits.find(device);
    if (found == commits.end()) {
        found = commits
                    .emplace(std::piecewise_construct, std::forward_as_tuple(device),
                             std::forward_as_tuple([](int descriptor) {
                                 return syncfs(descriptor) == 0 ? 0 : errno;
                             }))
                    .first;
    }
    return found->second;
}

}  // namespace arvesto::platform
