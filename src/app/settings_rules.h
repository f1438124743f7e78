#pragma once

// The rules of the Settings tab's whole-number entries and of their first texts, and of the
// refusal of a save whose entries hold texts the program could not use.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace arvesto {

class ConfigManager;

// The entries hold whole numbers as the store reads them (read_whole_number): an optional
// sign, decimal digits, blanks around.

// `sync_interval` for the interval entry (minutes): its seconds, or none when the text is no
// whole number within INTERVAL_MINUTES.
std::optional<int> interval_seconds(QStringView minutes_text);
// `start_delay_minutes` for the delay entry: none when the text is no whole number within
// DELAY_MINUTES.
std::optional<int> delay_minutes(QStringView text);

// An entry whose text a save stores only when the program can use it.
enum class EntryRule { StartingMonth, IntervalMinutes, DelayMinutes };
struct CheckedEntry {
    QString field;  // the entry's caption, as the box names it
    QString text;
    EntryRule rule;
};
// One line for each entry whose text cannot be stored, in the given order: the field, the text
// and what the field expects. Empty when every text can be stored.
QStringList refused_entries(const std::vector<CheckedEntry>& entries);
// The title and text of the box that refuses a save for these lines.
QString refusal_title();
QString refusal_text(const QStringList& refused);

// The box's text when the launcher could not be written (`enabling`) or removed; `folder` is
// the folder the system starts programs from at log-on, which the program never creates.
QString launcher_failure_text(bool enabling, bool folder_exists, const QString& folder);

// The interval entry's first text: the whole minutes of `sync_interval` (its default when
// missing), the remainder dropped.
QString interval_text(const ConfigManager& config);
// The delay entry's first text: `start_delay_minutes` (its default when missing).
QString delay_text(const ConfigManager& config);

}  // namespace arvesto
