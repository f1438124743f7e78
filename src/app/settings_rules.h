#pragma once

// The rules of the Settings tab's whole-number entries and of their first texts.

#include <QString>
#include <QStringView>

#include <optional>

namespace arvesto {

class ConfigManager;

// The entries hold whole numbers as the store reads them (read_whole_number): an optional
// sign, decimal digits, blanks around.

// `sync_interval` for the interval entry (minutes): its seconds, or none when the text does
// not parse or the seconds do not fit the store's whole numbers.
std::optional<int> interval_seconds(QStringView minutes_text);
// `start_delay_minutes` for the delay entry: none when the text does not parse or does not fit
// the store's whole numbers.
std::optional<int> delay_minutes(QStringView text);
// The launcher's delay: the delay entry's minutes, or 5 when it holds none.
int launcher_delay(QStringView text);

// The interval entry's first text: the whole minutes of `sync_interval` (900 seconds when
// missing), the remainder dropped.
QString interval_text(const ConfigManager& config);
// The delay entry's first text: `start_delay_minutes` (5 when missing).
QString delay_text(const ConfigManager& config);

}  // namespace arvesto
