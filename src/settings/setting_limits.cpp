#include "settings/setting_limits.h"

#include "settings/modules.h"

namespace arvesto {
namespace {

bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool whole_within(const SettingValue& value, WholeRange range) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(range.high) &&
               range.holds(static_cast<std::int64_t>(number));
    }
    return value.is_number_integer() && range.holds(value.get<std::int64_t>());
}

bool is_starting_month_key(std::string_view key) {
    for (const Module& module : modules()) {
        if (module.luna_minima_key == key) return true;
    }
    return false;
}

}  // namespace

bool is_starting_month(QStringView text) {
    if (text.isEmpty()) return true;
    if (text.size() != 7 || text[4] != QLatin1Char('.')) return false;
    for (const qsizetype at : {0, 1, 2, 3, 5, 6}) {
        if (!is_ascii_digit(text[at])) return false;
    }
    const int month = (text[5].unicode() - u'0') * 10 + (text[6].unicode() - u'0');
    return month >= 1 && month <= 12;
}

bool within_limits(std::string_view key, const SettingValue& value) {
    if (is_starting_month_key(key))
        return value.is_string() &&
               is_starting_month(QString::fromStdString(value.get_ref<const std::string&>()));
    if (key == SYNC_INTERVAL.key)
        return whole_within(value, {INTERVAL_MINUTES.low * 60, INTERVAL_MINUTES.high * 60});
    if (key == START_DELAY_MINUTES.key) return whole_within(value, DELAY_MINUTES);
    return true;
}

}  // namespace arvesto
