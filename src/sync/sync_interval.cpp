/*
 * Turns a stored JSON value into whole seconds by testing its kind in turn, with one helper for
 * each kind that needs range checks or parsing.
 */
#include "sync/sync_interval.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>

namespace arvesto {

namespace {

constexpr auto INT_LOW = std::numeric_limits<int>::min();
constexpr auto INT_HIGH = std::numeric_limits<int>::max();

int held_in_int(std::int64_t seconds) {
    if (seconds < INT_LOW) return INT_LOW;
    if (seconds > INT_HIGH) return INT_HIGH;
    return static_cast<int>(seconds);
}

int from_fraction(double seconds) {
    if (!std::isfinite(seconds)) return DEFAULT_SYNC_INTERVAL;
    const double whole = std::trunc(seconds);
    // Compared as doubles before the cast, which is undefined for a value outside int: 1e12 gives
    // INT_HIGH, -2.9 gives -2.
    if (whole <= static_cast<double>(INT_LOW)) return INT_LOW;
    if (whole >= static_cast<double>(INT_HIGH)) return INT_HIGH;
    return static_cast<int>(whole);
}

int from_text(const std::string& text) {
    bool ok = false;
    const qlonglong seconds = QString::fromStdString(text).trimmed().toLongLong(&ok);
    // "12.5" does not parse and gives 900; "3000000000" parses and is held at INT_HIGH.
    return ok ? held_in_int(seconds) : DEFAULT_SYNC_INTERVAL;
}

}  // namespace

int sync_interval_seconds(const nlohmann::ordered_json& value) {
    // Tested first because is_number_integer() is also true for unsigned values, and a huge one
    // could turn negative as int64.
    if (value.is_number_unsigned()) {
        const auto seconds = value.get<std::uint64_t>();
        return seconds > static_cast<std::uint64_t>(INT_HIGH) ? INT_HIGH
                                                              : static_cast<int>(seconds);
    }
    if (value.is_number_integer()) return held_in_int(value.get<std::int64_t>());
    if (value.is_number_float()) return from_fraction(value.get<double>());
    if (value.is_string()) return from_text(value.get<std::string>());
    return DEFAULT_SYNC_INTERVAL;
}

}  // namespace arvesto
