#include "sync/company_loop.h"

#include "sync/company_pool.h"
#include "sync/copy_batch.h"
#include "sync/guarded.h"

#include <algorithm>
#include <deque>

namespace arvesto {
namespace {

// How many companies the workers may go beyond the one the run waits for, per worker: what the
// companies finished meanwhile logged waits in memory until its turn.
constexpr std::size_t AHEAD_PER_WORKER = 4;

// What one company leaves for the run.
struct Company {
    Company(RunJournal* journal, int index) : kept(journal, index) {}
    CompanyJournal kept;
    std::optional<CopyBatch> copies;  // its own, beside other workers
    RunSite site;
    std::optional<Failure> failure;
};

}  // namespace

std::optional<Failure> for_each_company(RunOutput& out, RunSite& site, CompanyLoop loop,
                                        const CompanyWork& work) {
    const int count = static_cast<int>(loop.firme.size());
    std::deque<Company> companies;
    for (int i = 0; i < count; ++i) {
        companies.emplace_back(loop.journal, i);
    }
    // A pool of one works on the run's own thread and publishes its copies together across
    // companies: nothing else lists or makes the folders meanwhile. Beside others, each company
    // publishes its own before it ends, so that a later company of the same client folder finds
    // them; its last copies are flushed while the worker goes on with its next company, and
    // published before the company counts as finished.
    std::optional<CopyBatch> shared;
    if (loop.workers <= 1) shared.emplace(out.context(), out.write_areas());
    CompanyPool pool(
        std::move(loop.after), loop.workers,
        static_cast<std::size_t>(std::max(loop.workers, 1)) * AHEAD_PER_WORKER,
        out.context().running,
        [&](CompanyPool& own_pool, std::size_t i) {
            Company& company = companies[i];
            const BeforeWriting before_writing = [&own_pool, i](bool ends_run) {
                return own_pool.clear_to_write(i, ends_run);
            };
            company.failure = guarded([&]() -> std::optional<Failure> {
                company.site.run = site.run;
                company.site.firma = loop.firme.at(static_cast<qsizetype>(i));
                CopyBatch& batch =
                    shared ? *shared : company.copies.emplace(out.context(), out.write_areas());
                RunOutput company_out(out, company.kept, batch);
                return work(company_out, company.site, i, before_writing);
            });
            if (company.copies) {
                try {
                    company.copies->flush_in_background();
                } catch (...) {
                    // What was published is in place, the rest is published or
                    // removed at the company's finish.
                }
            }
            return company.failure.has_value();
        },
        [&](std::size_t i) {
            Company& company = companies[i];
            company.copies.reset();
            company.kept.finish();
        });
    // The companies before `shown` are in the log; the next ones follow as far as their items
    // are on disk.
    std::size_t shown = 0;
    const auto show = [&](std::size_t up_to, bool publish) {
        if (publish && shared) shared->flush();
        while (shown < up_to && out.empty(companies[shown].kept)) ++shown;
    };
    for (int i = 0; i < count; ++i) {
        // Files waiting for publishing count as copied so far.
        out.progress(i + 1, count,
                     out.totals().total_copiate + (shared ? shared->waiting_files() : 0));
        const auto company = static_cast<std::size_t>(i);
        if (!pool.wait_for(company)) {
            show(company, true);
            out.log(QStringLiteral("⚠️ Sincronizare oprită"));
            return std::nullopt;
        }
        show(company + 1, false);
        if (companies[company].failure) {
            show(company + 1, true);
            site = companies[company].site;
            return companies[company].failure;
        }
    }
    show(companies.size(), true);
    return std::nullopt;
}

}  // namespace arvesto
