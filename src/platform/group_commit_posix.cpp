#include "platform/group_commit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <tuple>
#include <utility>

namespace arvesto::platform {

GroupCommit::GroupCommit(Flush flush, int at_once)
    : flush_file_system(std::move(flush)), most_at_once(at_once) {}

void GroupCommit::arrive(Writer& writer) {
    const std::lock_guard lock(mutex);
    writer.taken = false;
    writer.served = false;
    arrived.push_back(&writer);
}

int GroupCommit::wait(Writer& writer) {
    std::unique_lock lock(mutex);
    while (!writer.served) {
        if (writer.taken || flushing >= most_at_once) {
            // Its flush runs, or those running may have begun before its writes were done.
            served.wait(lock);
            continue;
        }
        // Not taken by a flush and room for one more: the writer is among those arrived since
        // the last flush began, and begins the one that serves them all.
        const std::vector<Writer*> batch = std::exchange(arrived, {});
        const Writer* first = *std::min_element(
            batch.begin(), batch.end(),
            [](const Writer* a, const Writer* b) { return a->opened < b->opened; });
        const int descriptor = first->descriptor;
        for (Writer* member : batch) {
            member->taken = true;
        }
        ++flushing;
        lock.unlock();
        const int code = flush_file_system(descriptor);
        lock.lock();
        for (Writer* member : batch) {
            member->code = code;
            member->served = true;
        }
        --flushing;
        served.notify_all();
    }
    return writer.code;
}

std::uint64_t next_opening() {
    static std::atomic<std::uint64_t> openings{0};
    return openings.fetch_add(1) + 1;
}

namespace {

// One flush at a time made a writer done during a flush wait for the rest of it and a whole
// one more, longer than the flushes of eight workers each on its own had taken; a few at once
// keep that wait short and still serve several groups with each flush.
constexpr int flushes_at_once = 4;

}  // namespace

GroupCommit& file_system_commit(std::uint64_t device) {
    // Never destroyed: a flush may still run on another thread while the process exits.
    static std::mutex& mutex = *new std::mutex;
    static auto& commits = *new std::map<std::uint64_t, GroupCommit>;
    const std::lock_guard lock(mutex);
    auto found = commits.find(device);
    if (found == commits.end()) {
        found = commits
                    .emplace(std::piecewise_construct, std::forward_as_tuple(device),
                             std::forward_as_tuple(
                                 [](int descriptor) { return syncfs(descriptor) == 0 ? 0 : errno; },
                                 flushes_at_once))
                    .first;
    }
    return found->second;
}

}  // namespace arvesto::platform
