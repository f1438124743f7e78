#pragma once

#include "sync/journal.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace arvesto {

// What one company's step produces, in order: its log entries, plan lines, staged files and
// archives with their outcomes, its start and close. The company's work adds to it; the copy
// batch settles each staged file and archive once published; the run takes the items out in
// the company's turn, each up to the first not yet settled. The items that must survive a crash
// are written to the run's journal file when they must (none for a dry run or the run's own
// lines).
class CompanyJournal {
public:
    struct Item {
        JournalItem item;
        Outcome outcome = Outcome::done;
        QString error;  // of one that failed
    };

    // `run_journal` none: kept in memory only. `company` is its index in the run's listing.
    CompanyJournal(RunJournal* run_journal, int company) : run(run_journal), index(company) {}
    CompanyJournal(const CompanyJournal&) = delete;
    CompanyJournal& operator=(const CompanyJournal&) = delete;

    // The company may change the disk: its items may reach the journal file.
    void clear_to_write();
    // Adds an item; one that `waits` (a staged file, an archive's end) holds back those after it
    // until settled. `identity` is a staged file's or an archive's staging folder's. Answers its
    // place, for settle.
    std::size_t add(JournalKind kind, const QString& firma = {}, const QString& text = {},
                    const QString& entry = {}, const QString& target = {}, bool waits = false,
                    std::optional<platform::FileIdentity> identity = std::nullopt);
    // The outcome of the waiting item at `place`; one that did not get its name is noted so.
    void settle(std::size_t place, Outcome outcome, const QString& error = {});
    // After a publish has settled items: a company that has finished writes its notes where
    // the journal file is made already.
    void settled();
    // Before files get their final names: what is noted is written; answers the journal's
    // file, for their flush to make it durable too (empty when there is none).
    QString write_before_publish();
    // Before a folder gets its name on its own: what is noted is written and made durable.
    void make_durable();
    // The company has finished: it adds nothing more.
    void finish();
    // Takes out the items from the first not taken up to the first still waiting. `all` tells
    // whether the company has finished and every item is taken.
    std::vector<Item> take_ready(bool& all);

private:
    void write_finished();  // under `lock`

    RunJournal* run;
    const int index;
    std::mutex lock;
    bool cleared = false;
    bool finished = false;
    std::deque<Item> items;   // from the first not taken
    std::size_t taken = 0;    // how many were taken before items.front()
    std::size_t waiting = 0;  // how many of `items` wait
    QByteArray pending;       // the lines not yet written to the journal file
};

}  // namespace arvesto
