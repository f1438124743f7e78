#include "app/settings_rules.h"

#include "settings/config_manager.h"
#include "settings/setting_limits.h"
#include "settings/text_rules.h"

#include <cstdint>

namespace arvesto {

namespace {

// The text's whole number, when it is one within `range`.
std::optional<int> whole_within(QStringView text, WholeRange range) {
    const std::optional<WholeNumber> number = read_whole_number(text);
    const std::optional<std::int64_t> value = number ? number->value() : std::nullopt;
    if (!value || !range.holds(*value)) return std::nullopt;
    return static_cast<int>(*value);
}

QString expectation(EntryRule rule) {
    switch (rule) {
        case EntryRule::StartingMonth:
            return QStringLiteral(
                "o lună de forma YYYY.MM, de exemplu 2024.07 (goală pentru "
                "toate lunile)");
        case EntryRule::IntervalMinutes:
            return QStringLiteral("un număr întreg de minute de la %1 la %2")
                .arg(INTERVAL_MINUTES.low)
                .arg(INTERVAL_MINUTES.high);
        case EntryRule::DelayMinutes:
            return QStringLiteral("un număr întreg de minute de la %1 la %2")
                .arg(DELAY_MINUTES.low)
                .arg(DELAY_MINUTES.high);
    }
    return {};
}

bool can_store(const CheckedEntry& entry) {
    switch (entry.rule) {
        case EntryRule::StartingMonth:
            return is_starting_month(entry.text);
        case EntryRule::IntervalMinutes:
            return interval_seconds(entry.text).has_value();
        case EntryRule::DelayMinutes:
            return delay_minutes(entry.text).has_value();
    }
    return false;
}

}  // namespace

std::optional<int> interval_seconds(QStringView minutes_text) {
    const std::optional<int> minutes = whole_within(minutes_text, INTERVAL_MINUTES);
    if (!minutes) return std::nullopt;
    return *minutes * 60;
}

std::optional<int> delay_minutes(QStringView text) {
    return whole_within(text, DELAY_MINUTES);
}

QStringList refused_entries(const std::vector<CheckedEntry>& entries) {
    QStringList lines;
    for (const CheckedEntry& entry : entries) {
        if (can_store(entry)) continue;
        if (entry.text.isEmpty())
            lines.append(QStringLiteral("%1: câmpul este gol; se așteaptă %2.")
                             .arg(entry.field, expectation(entry.rule)));
        else
            lines.append(QStringLiteral("%1: „%2” nu este %3.")
                             .arg(entry.field, entry.text, expectation(entry.rule)));
    }
    return lines;
}

QString refusal_title() {
    return QStringLiteral("Valoare nevalidă");
}

QString refusal_text(const QStringList& refused) {
    return refused.join(QLatin1Char('\n')) + QStringLiteral("\n\nNimic nu a fost salvat.");
}

QString launcher_failure_text(bool enabling, bool folder_exists, const QString& folder) {
    if (!enabling)
        return QStringLiteral(
                   "Lansatorul nu a putut fi șters din folderul de pornire automată:\n"
                   "%1\n\nPornirea automată rămâne activă.")
            .arg(folder);
    const QString problem = folder_exists
                                ? QStringLiteral(
                                      "Lansatorul nu a putut fi scris în folderul de pornire "
                                      "automată:")
                                : QStringLiteral("Folderul de pornire automată nu există:");
    return problem + QStringLiteral("\n%1\n\nPornirea automată nu a fost activată.").arg(folder);
}

QString interval_text(const ConfigManager& config) {
    return QString::number(config.get_int(SYNC_INTERVAL) / 60);
}

QString delay_text(const ConfigManager& config) {
    return QString::number(config.get_int(START_DELAY_MINUTES));
}

}  // namespace arvesto
