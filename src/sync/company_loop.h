#pragma once

// The company loop of a module run: the companies are worked on by a pool of workers
// (CompanyPool; one worker is a pool of one), each company's output kept in a journal of its
// own, and the run empties the journals into the log in listing order, each once its items are
// on disk. So the log, the plan and the counts are those of one company after another, whatever
// the count of workers.
//
// Before each company the progress call; a stop before a company has begun ends the loop there
// ("⚠️ Sincronizare oprită"), and the companies begun are finished and shown. A company that
// answers a failure ends the loop with it, once what it did is shown.

#include "sync/company_journal.h"
#include "sync/failure_report.h"
#include "sync/run_output.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace arvesto {

// Called by a company before its first change on disk, telling whether the company is to end
// the run; answers whether the company may go on (CompanyPool::clear_to_write).
using BeforeWriting = std::function<bool(bool ends_run)>;

// One company's work, on a worker: `out` is its own output, `site` its own site.
using CompanyWork = std::function<std::optional<Failure>(
    RunOutput& out, RunSite& site, std::size_t company, const BeforeWriting& before_writing)>;

struct CompanyLoop {
    const QStringList& firme;
    // For each company, the earlier ones that must have finished before it begins.
    std::vector<std::vector<std::size_t>> after;
    int workers = 1;
    RunJournal* journal = nullptr;  // none in a dry run
};

// Runs `work` for each company of `loop`; `site` takes the site of a company that failed.
std::optional<Failure> for_each_company(RunOutput& out, RunSite& site, CompanyLoop loop,
                                        const CompanyWork& work);

}  // namespace arvesto
