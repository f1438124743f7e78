#pragma once

// The values of the typed settings that the module runs, the run loop and the launcher use as
// meant. The window refuses to store any other; the command line stores them with a warning,
// as scripts may rely on it; a stored file is read as it stands.

#include "settings/config_manager.h"

#include <QStringView>

#include <cstdint>
#include <string_view>

namespace arvesto {

struct WholeRange {
    std::int64_t low, high;
    bool holds(std::int64_t number) const { return number >= low && number <= high; }
};

// The wait between cycles, in minutes: back to back up to a week.
inline constexpr WholeRange INTERVAL_MINUTES{0, 7 * 24 * 60};
// The launcher's delay, in minutes: Windows' `timeout` waits at most 99999 seconds.
inline constexpr WholeRange DELAY_MINUTES{0, 99999 / 60};

// A starting month that the month rule compares as meant: empty (every month), or "YYYY.MM"
// in ASCII digits with a month from 01 to 12.
bool is_starting_month(QStringView text);

// Whether `value` keeps the limit of `key`: a starting month for `luna_minima_<id>`, a JSON
// whole number within INTERVAL_MINUTES (as seconds) for `sync_interval` and within
// DELAY_MINUTES for `start_delay_minutes`. Every other key has no limit.
bool within_limits(std::string_view key, const SettingValue& value);

}  // namespace arvesto
