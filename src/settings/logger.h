#pragma once

#include "settings/modules.h"

#include <QString>

namespace arvesto {

class ConfigManager;

// Appends framed, time-stamped entries to the module logs. Never fails towards its caller.
class Logger {
public:
    explicit Logger(const ConfigManager& settings) : config(settings) {}

    // One entry "[YYYY-MM-DD HH:MM:SS] msg" with CR LF line ends, appended to log_<log_type>;
    // the first module's log when no type is given.
    void log(const QString& msg, const QString& log_type = modules().front().id_text()) const;

private:
    const ConfigManager& config;
};

}  // namespace arvesto
