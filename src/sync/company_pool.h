#pragma once

// The companies of a module run worked on by a few threads at once while the run takes them
// in listing order. On a network share every file operation waits a round trip; several
// companies under way keep several of them in flight, and on a local disk they keep more
// than one processor busy.
//
// Companies begin in listing order, each once every earlier company has begun, so the
// companies begun are always the first ones: a stop lets those finish and begins no other.
// A company that shares a client folder with an earlier one begins only once that one has
// finished. A company that is to end the run says so before it changes anything on disk
// (clear_to_write); the companies after it then change nothing, as if never reached.
//
// A worker may leave what its company's work began (its last copies' flush) pending while it
// works on the next company, and finishes it once that one's work is done, or before it waits
// or ends: a company counts as finished, for the companies after it and for the run, only
// once finished so.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace arvesto {

class CompanyPool {
public:
    // Does one company's work, calling clear_to_write of the pool before its first change on
    // disk, and answers whether the company ended the run; it must not throw.
    using Work = std::function<bool(CompanyPool& pool, std::size_t company)>;
    // Finishes what the work of `company` left pending, on the thread that did the work; it
    // must not throw.
    using Finish = std::function<void(std::size_t company)>;

    // Works on the companies 0..n-1 (n = after.size()) with up to `workers` threads: a company
    // begins once every company of its `after` list (earlier ones) has finished, and no
    // further than `ahead` places beyond the last one the run has asked for. While `running`
    // is cleared no company beyond that one begins. A pool of one, or one without a thread to
    // be had, does the work on the run's own thread, in wait_for, and finishes each company
    // right after its work.
    CompanyPool(std::vector<std::vector<std::size_t>> after, int workers, std::size_t ahead,
                const std::atomic<bool>& running, Work work, Finish finish);
    // Begins no further company and waits for those under way.
    ~CompanyPool();
    CompanyPool(const CompanyPool&) = delete;
    CompanyPool& operator=(const CompanyPool&) = delete;

    // Waits until `company` has finished and answers true; the run asks for the companies in
    // order. When `running` is cleared before the company has begun, no company begins any
    // more and the answer is false at once: a stop ends the wait within a poll, whatever
    // holds the company back. A company begun is always waited for.
    bool wait_for(std::size_t company);
    // Called by a company's work before its first change on disk, `ends_run` telling whether
    // the company is to end the run. Waits until every earlier company has come as far or
    // finished, and answers whether the company may go on: not when an earlier one ends the
    // run.
    bool clear_to_write(std::size_t company, bool ends_run);

private:
    enum class State : unsigned char { waiting, under_way, cleared, finished };

    void work_loop();
    // Whether company `next` may begin now; under `lock`.
    bool may_begin() const;
    // Begins company `next` and does its work, then finishes the company `pending` names and
    // leaves the new one there; with none, finishes the new one at once. Called and returns
    // under `lock`.
    void run_next(std::unique_lock<std::mutex>& held, std::optional<std::size_t>* pending);
    // Finishes the company `pending` names and clears it; called and returns under `lock`.
    void finish_pending(std::unique_lock<std::mutex>& held, std::optional<std::size_t>& pending);
    // No company after `company` begins, and the later ones that wait in clear_to_write go
    // no further; under `lock`.
    void ends_run_at(std::size_t company);
    // Moves `settled` past the companies cleared or finished; under `lock`.
    void advance_settled();

    const std::vector<std::vector<std::size_t>> after;
    const std::size_t ahead;
    const std::atomic<bool>& running;
    const Work work;
    const Finish finish;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<State> states;
    std::size_t next = 0;      // the next company to begin
    std::size_t asked = 0;     // how many companies the run has asked for (wait_for)
    std::size_t settled = 0;   // every company before it has been cleared or has finished
    std::size_t limit;         // companies from here on never begin
    std::size_t first_ending;  // the first company that ends the run, n when none
    bool ending = false;
    std::vector<std::thread> threads;
};

}  // namespace arvesto
