#pragma once

#include "settings/text_rules.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

namespace arvesto {

// The size from which a module log is rotated: about three days of a service that copies
// nothing for 250 companies, a file that any editor opens and the statistics read in one piece.
inline constexpr std::uint64_t LOG_ROTATION_BYTES = 32 * 1024 * 1024;

// LOG_ROTATION_BYTES, or the whole number of bytes above 0 that ARVESTO_LOG_ROTATION_BYTES holds.
std::uint64_t log_rotation_limit();

// The path a log gets when rotated at `when`, in its own folder: "log_facturi.txt" becomes
// "log_facturi.2025-01-15_10-30-00.txt", and "log_facturi.2025-01-15_10-30-00_2.txt" on the
// second attempt (the first name taken), and so on.
QString rotated_log_path(const QString& log_path, LocalDateTime when, int attempt);

// Rotates the log at `log_path` when it holds `limit` bytes or more. A log that cannot be
// rotated now stays where it is, and the entry goes on to it. Answers how many bytes the log
// takes before it is due: 0 when it was due now or its size is unknown.
std::uint64_t rotate_log_if_due(const QString& log_path, std::uint64_t limit);

// One rotated copy of a log: its path and when it was rotated. Its entries were stamped before
// that moment on the same clock, give or take the second the rotation takes (a writer stamps an
// entry before it opens the log), unless the clock was put back.
struct RotatedLog {
    QString path;
    std::chrono::local_seconds rotated;
};

// The rotated copies of the log at `log_path`, oldest first.
std::vector<RotatedLog> rotated_logs(const QString& log_path);

}  // namespace arvesto
