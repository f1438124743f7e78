#pragma once

#include "settings/log_rotation.h"
#include "settings/modules.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace arvesto {

class ConfigManager;

// A text put into a log entry (a file, company or archive entry name, a path, a setting) as
// it is shown there, on one line whatever it holds. Each control character becomes a visible
// sign: C0 controls and DEL their control pictures (line feed ␊, carriage return ␍, tab ␉:
// U+2400 plus the code, DEL U+2421), C1 controls and the line and paragraph separators the
// replacement character U+FFFD. Control pictures rather than backslash escapes because the
// logs are full of Windows paths, in which "\n" already reads as a folder name.
QString one_log_line(const QString& text);

// The text with its lone surrogates (a name's bytes that are no UTF-8) as U+FFFD, as a log
// entry holds it: encodable in UTF-8.
QString with_bad_units_replaced(const QString& msg);

// Appends framed, time-stamped entries to the module logs. Never fails towards its caller.
// A log that holds `rotation_limit` bytes or more is first given a rotated name (log_rotation.h),
// and the entry begins a new log.
class Logger {
public:
    explicit Logger(const ConfigManager& settings,
                    std::uint64_t rotation_limit = log_rotation_limit())
        : config(settings), limit(rotation_limit) {}

    // One entry "[YYYY-MM-DD HH:MM:SS] msg" with CR LF line ends, appended to log_<log_type>;
    // the first module's log when no type is given.
    void log(const QString& msg, const QString& log_type = modules().front().id_text()) const;
    // The entries in order, each as log() makes it, written with one append as far as the
    // rotation allows: the append ends with the entry that brings the log to its limit, and the
    // rotation is checked before each append, so the log is rotated where it would have been
    // had each entry been logged on its own.
    // True when every entry reached the file (or the setting names no file, so none is owed).
    bool log_all(const QStringList& msgs, const QString& log_type) const;
    // The file log_<log_type> is written to: its setting, else the log folder's default; empty
    // when the setting names none.
    QString log_path(const QString& log_type) const;

private:
    const ConfigManager& config;
    std::uint64_t limit;
};

}  // namespace arvesto
