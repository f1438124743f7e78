#pragma once

// The replay of the journals that killed runs left: it tells what such a run logged by the
// module log after the journal's start (time stamps aside), and what it published by the disk:
// a file at its final name, an archive's folder no longer staged and not empty.

#include "sync/journal.h"

#include <QString>

#include <functional>

namespace arvesto {

// Writes, through `log`, what the journals of `place`'s module left by runs no longer alive owe
// the log, in order, and removes those journals once the log is flushed. Journals of another
// client drive are left for a run on that drive. Answers how many entries were written.
// `log` answers whether the entry reached the log; a journal whose entries did not all reach it
// stays for the next run.
int replay_journals(const JournalPlace& place, const std::function<bool(const QString&)>& log);

}  // namespace arvesto
