/*
 * Turns the texts of the number entries into setting values and back. The narrowing to int is
 * checked, so a number too large gives none instead of wrapping. The interval is typed in minutes
 * and stored in seconds, while the delay is in minutes on both sides.
 */
#include "app/settings_rules.h"

#include "settings/config_manager.h"
#include "settings/text_rules.h"

#include <cstdint>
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

// The text's whole number, when it is one that the store's whole numbers hold.
std::optional<int> whole_int(QStringView text) {
    const std::optional<WholeNumber> number = read_whole_number(text);
    return number ? as_int(number->value()) : std::nullopt;
}

}  // namespace

std::optional<int> interval_seconds(QStringView minutes_text) {
    const std::optional<int> minutes = whole_int(minutes_text);
    if (!minutes) return std::nullopt;
    // Multiplied in 64 bits, so the product is exact when as_int checks it: 15 gives 900, while
    // 40000000 gives 2400000000, beyond a 32-bit int, and so none.
    return as_int(std::int64_t{*minutes} * 60);
}

std::optional<int> delay_minutes(QStringView text) {
    return whole_int(text);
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
