#pragma once

// Flushes of a whole file system shared by the writers that need theirs (group commit). A
// syncfs costs a journal commit and a cache flush whether it serves one writer's files or
// those of many, so every writer whose writes were done when a flush began is served by it,
// and by no flush that began earlier: while as many flushes run as may, the writers that
// finish meanwhile gather for the next one.
//
// POSIX only (file_ops_posix.cpp): Windows flushes each staged file through its own handle
// (FlushFileBuffers), since a whole volume can be flushed only by an administrator, so it has
// no flush to share.
//
// Which flush reports a write error: syncfs reports, through the descriptor it is given, the
// errors of write-back since that descriptor was opened (or last given to syncfs), and an
// error no flush has reported yet to any descriptor. A writer's descriptor is opened before
// it writes its data, and each flush is given the descriptor of the writer it serves that
// was opened first, never used by a flush before: an error of any of their data is then
// reported to that flush, and so to every writer it serves.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace arvesto::platform {

class GroupCommit {
public:
    // Flushes the file system that `descriptor` is open on: 0, or the error code (errno).
    using Flush = std::function<int(int descriptor)>;

    // A writer whose writes are done, from arrive until wait has answered.
    struct Writer {
        int descriptor = -1;       // open on the file system until wait has answered
        std::uint64_t opened = 0;  // next_opening() taken right after it was opened
        int code = 0;              // the outcome of the flush that served it
        bool taken = false;        // by a flush begun
        bool served = false;
    };

    // At most `at_once` flushes run together; a writer done while as many run waits for one
    // of them to end and then begins the next.
    explicit GroupCommit(Flush flush, int at_once = 1);
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // The writer's writes are done: the next flush to begin serves it. Never blocks.
    void arrive(Writer& writer);
    // Waits until a flush that began after the writer arrived has finished, and answers its
    // outcome; begins that flush itself when none runs. The writer must have arrived.
    int wait(Writer& writer);

private:
    Flush flush_file_system;
    std::mutex mutex;
    std::condition_variable served;
    std::vector<Writer*> arrived;  // for the next flush
    int most_at_once;
    int flushing = 0;  // flushes running
};

// The order in which descriptors were opened, process-wide: take it right after the open and
// before anything is written through them, on any thread.
std::uint64_t next_opening();

// The shared flush (syncfs) of the file system of device `device`, for the process's life.
GroupCommit& file_system_commit(std::uint64_t device);

}  // namespace arvesto::platform
