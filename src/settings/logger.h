#pragma once

#include <QString>

namespace arvesto {

class ConfigManager;

// Appends framed, time-stamped entries to the module logs. Never fails towards its caller.
class Logger {
public:
    explicit Logger(const ConfigManager& settings) : config(settings) {}

    // One entry "[YYYY-MM-DD HH:MM:SS] msg" with CR LF line ends, appended to log_<log_type>.
    void log(const QString& msg, const QString& log_type = QStringLiteral("declaratii")) const;

private:
    const ConfigManager& config;
};

}  // namespace arvesto
