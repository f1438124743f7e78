/*
 * Reads decimal integers of any length and orders them without converting them to a machine type.
 * The comparison relies on the form parse_whole_number produces: digits only, no leading zeros,
 * and zero never negative. A number built by hand must keep to that form too.
 */
#include "update/whole_number.h"

#include <limits>

namespace arvesto {

std::strong_ordering WholeNumber::operator<=>(const WholeNumber& other) const {
    if (negative != other.negative)
        return negative ? std::strong_ordering::less : std::strong_ordering::greater;
    // Without leading zeros, the longer magnitude is the greater; equal lengths compare as text.
    std::strong_ordering magnitude = digits.size() <=> other.digits.size();
    if (magnitude == std::strong_ordering::equal) {
        const int by_text = digits.compare(other.digits);
        magnitude = by_text < 0    ? std::strong_ordering::less
                    : by_text > 0 ? std::strong_ordering::greater
                                  : std::strong_ordering::equal;
    }
    if (!negative) return magnitude;
    return 0 <=> magnitude;
}

std::optional<std::int64_t> WholeNumber::to_int64() const {
    constexpr std::uint64_t LIMIT = std::numeric_limits<std::int64_t>::max();
    std::uint64_t value = 0;
    for (const QChar digit : digits) {
        const auto step = static_cast<std::uint64_t>(digit.unicode() - u'0');
        // Tests before multiplying, so `value` cannot pass LIMIT. With 922337203685477580 read so
        // far, a next digit 7 gives exactly the maximum and is accepted, while 8 is refused.
        if (value > (LIMIT - step) / 10) return std::nullopt;
        value = value * 10 + step;
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    return negative ? -magnitude : magnitude;
}

std::optional<WholeNumber> parse_whole_number(QStringView text) {
    text = text.trimmed();
    WholeNumber number;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        number.negative = text.front() == u'-';
        text = text.mid(1);
    }
    // A sign with nothing after it is no number.
    if (text.isEmpty()) return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
    }
    // Stops before the last digit, so "007" becomes "7" and "000" keeps one "0".
    qsizetype first = 0;
    while (first + 1 < text.size() && text[first] == u'0') ++first;
    number.digits = text.mid(first).toString();
    // Otherwise "-0" would compare less than "0", since differing signs decide first.
    if (number.digits == QStringLiteral("0")) number.negative = false;
    return number;
}

}  // namespace arvesto
