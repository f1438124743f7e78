#include "app/settings_rules.h"

#include "settings/config_manager.h"

#include <limits>

namespace arvesto {

namespace {

constexpr int DEFAULT_INTERVAL_SECONDS = 900;
constexpr int DEFAULT_DELAY_MINUTES = 5;

std::optional<int> as_int(std::optional<std::int64_t> number) {
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

}  // namespace

std::optional<std::int64_t> parse_whole_number(QStringView text) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty()) return std::nullopt;
    // Gathered on the negative side, which reaches one further than the positive.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == lowest) return std::nullopt;
    return -value;
}

std::optional<int> interval_seconds(QStringView minutes_text) {
    const std::optional<int> minutes = as_int(parse_whole_number(minutes_text));
    if (!minutes) return std::nullopt;
    return as_int(std::int64_t{*minutes} * 60);
}

std::optional<int> delay_minutes(QStringView text) {
    return as_int(parse_whole_number(text));
}

int launcher_delay(QStringView text) {
    return delay_minutes(text).value_or(DEFAULT_DELAY_MINUTES);
}

QString interval_text(const ConfigManager& config) {
    return QString::number(config.get_int("sync_interval", DEFAULT_INTERVAL_SECONDS) / 60);
}

QString delay_text(const ConfigManager& config) {
    return QString::number(config.get_int("start_delay_minutes", DEFAULT_DELAY_MINUTES));
}

}  // namespace arvesto
