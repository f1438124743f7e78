#include "sync/company_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace arvesto {

namespace {

// How often a worker held back by a stop looks whether the engine was started again, and the
// run waiting for a company whether it was stopped.
constexpr std::chrono::milliseconds RESTART_POLL{100};

}  // namespace

CompanyPool::CompanyPool(std::vector<std::vector<std::size_t>> order, int workers,
                         std::size_t companies_ahead, const std::atomic<bool>& run_going,
                         Work company_work, Finish finish_company)
    : after(std::move(order)),
      ahead(std::max<std::size_t>(companies_ahead, 1)),
      running(run_going),
      work(std::move(company_work)),
      finish(std::move(finish_company)),
      states(after.size(), State::waiting),
      limit(after.size()),
      first_ending(after.size()) {
    const std::size_t count =
        workers > 1 ? std::min(after.size(), static_cast<std::size_t>(workers)) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads.emplace_back([this] { work_loop(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or the run's own
        }
    }
}

CompanyPool::~CompanyPool() {
    {
        // Set under the lock, so a worker between its check and its wait cannot miss the
        // notification. Work waiting in clear_to_write wakes too and is refused.
        const std::lock_guard held(lock);
        ending = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

bool CompanyPool::may_begin() const {
    // With `asked` 1 and `ahead` 2, companies 0 to 2 may begin and 3 must wait.
    if (next >= limit || next >= asked + ahead) {
        return false;
    }
    // A company already asked for begins even when stopped, as wait_for would otherwise block on
    // it.
    if (next >= asked && !running.load()) {
        return false;
    }
    return std::all_of(after[next].begin(), after[next].end(),
                       [this](std::size_t j) { return states[j] == State::finished; });
}

void CompanyPool::run_next(std::unique_lock<std::mutex>& held,
                           std::optional<std::size_t>* pending) {
    const std::size_t company = next++;
    states[company] = State::under_way;
    held.unlock();
    const bool ended = work(*this, company);
    const std::optional<std::size_t> earlier =
        pending != nullptr ? std::exchange(*pending, company) : std::optional(company);
    if (earlier) {
        finish(*earlier);
    }
    held.lock();
    if (earlier) {
        states[*earlier] = State::finished;
    }
    if (states[company] != State::finished) {
        // Its work is done: it changes nothing more before it is finished.
        states[company] = State::cleared;
    }
    if (ended) {
        ends_run_at(company);
    }
    advance_settled();
    changed.notify_all();
}

void CompanyPool::finish_pending(std::unique_lock<std::mutex>& held,
                                 std::optional<std::size_t>& pending) {
    const std::size_t company = *std::exchange(pending, std::nullopt);
    held.unlock();
    finish(company);
    held.lock();
    states[company] = State::finished;
    advance_settled();
    changed.notify_all();
}

void CompanyPool::ends_run_at(std::size_t company) {
    first_ending = std::min(first_ending, company);
    // Companies already begun cannot be called back: if 2 ends the run when `next` is 5, the limit
    // is 5, and 3 and 4 are refused in clear_to_write instead.
    limit = std::min(limit, std::max(company + 1, next));
}

void CompanyPool::advance_settled() {
    while (settled < states.size() &&
           (states[settled] == State::cleared || states[settled] == State::finished)) {
        ++settled;
    }
}

void CompanyPool::work_loop() {
    std::unique_lock held(lock);
    std::optional<std::size_t> pending;
    while (!ending && next < limit) {
        if (may_begin()) {
            run_next(held, &pending);
        } else if (pending) {
            finish_pending(held, pending);
        } else if (next >= asked && !running.load()) {
            changed.wait_for(held, RESTART_POLL);
        } else {
            changed.wait(held);
        }
    }
    if (pending) {
        finish_pending(held, pending);
    }
}

bool CompanyPool::wait_for(std::size_t company) {
    std::unique_lock held(lock);
    const auto stopped_before_begun = [&] {
        if (company < next || running.load()) {
            return false;
        }
        limit = next;
        changed.notify_all();
        return true;
    };
    if (stopped_before_begun()) {
        return false;
    }
    asked = company + 1;
    changed.notify_all();
    if (threads.empty()) {
        // Every earlier company has finished: nothing holds this one back.
        if (next == company) {
            run_next(held, nullptr);
        }
        return true;
    }
    // A stop is not announced: it is looked for at every poll.
    while (states[company] != State::finished) {
        if (stopped_before_begun()) {
            return false;
        }
        changed.wait_for(held, RESTART_POLL);
    }
    return true;
}

bool CompanyPool::clear_to_write(std::size_t company, bool ends_run) {
    std::unique_lock held(lock);
    states[company] = State::cleared;
    if (ends_run) {
        ends_run_at(company);
    }
    advance_settled();
    changed.notify_all();
    // Company 3 passes once 0 to 2 are cleared or finished. An earlier ending releases it at once
    // with a refusal; its own ending does not refuse it, since first_ending then equals `company`.
    changed.wait(held, [&] { return ending || first_ending < company || settled >= company; });
    return !ending && first_ending >= company;
}

}  // namespace arvesto
