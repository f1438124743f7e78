/*
 * Converts whole numbers and log time stamps between text and values, reporting unusable input as
 * an empty optional. A number is first reduced to a sign and ASCII digits of any length; only
 * value() then limits it to 64 bits, while written() pads the digits and has no such limit. Time
 * stamps are written in one fixed layout and read back by position, with the UTF-16 overload
 * narrowing its text to ASCII and leaving the checks to the byte overload.
 */
#include "settings/text_rules.h"

#include "platform/local_clock.h"

#include <QList>

#include <array>
#include <cstdio>
#include <limits>

namespace arvesto {
namespace {

// The decimal value of text[from, from + count), or -1 when a character is not an ASCII digit.
int digits_value(QByteArrayView text, qsizetype from, qsizetype count) {
    // The caller has already checked the length, and asks for at most four digits, so neither the
    // index nor the int can run over.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string WholeNumber::written(std::size_t min_digits) const {
    // The sign does not count towards the minimum: -7 with two digits is written "-07".
    const std::size_t zeros = digits.size() < min_digits ? min_digits - digits.size() : 0;
    std::string text;
    text.reserve(1 + zeros + digits.size());
    if (negative) text.push_back('-');
    text.append(zeros, '0');
    text.append(digits);
    return text;
}

std::optional<std::int64_t> WholeNumber::value() const {
    // Summed on the negative side, whose range is one larger.
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    std::int64_t sum = 0;
    for (const char digit : digits) {
        const int d = digit - '0';
        // Tests before multiplying, since signed overflow is undefined. Division rounds toward
        // zero, which gives the exact lowest sum that still has room for d. With sum at
        // -922337203685477580, a digit 8 passes and lands on the minimum, while for 9 the bound is
        // -922337203685477579 and the number is refused.
        if (sum < (least + d) / 10) return std::nullopt;
        sum = sum * 10 - d;
    }
    if (negative) return sum;
    // The minimum has no positive counterpart, so 9223372036854775808 gives none although the same
    // digits with a minus sign are accepted.
    if (sum == least) return std::nullopt;
    return -sum;
}

std::optional<WholeNumber> read_whole_number(QStringView text) {
    std::u32string code_points;
    // Some scripts have digits outside the first 65536 code points, which take two UTF-16 units;
    // the digit test needs them joined.
    for (const uint c : text.toUcs4()) code_points.push_back(static_cast<char32_t>(c));
    std::u32string_view rest(code_points);
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
    WholeNumber number;
    if (!rest.empty() && (rest.front() == U'+' || rest.front() == U'-')) {
        number.negative = rest.front() == U'-';
        // Just one sign is taken, and digits must follow at once: "+-5" and "- 5" both fail the
        // digit test below.
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    for (const char32_t c : rest) {
        if (!is_digit(c)) return std::nullopt;
        const char digit = static_cast<char>('0' + QChar::digitValue(c));
        // Zeros are dropped until another digit has been stored, so "007" gives "7" and "100"
        // stays whole.
        if (digit != '0' || !number.digits.empty()) number.digits.push_back(digit);
    }
    // Only zeros were read. Clearing the sign makes "-0" and "000" the same number, written "0".
    if (number.digits.empty()) {
        number.digits.assign(1, '0');
        number.negative = false;
    }
    return number;
}

LocalDateTime local_now() {
    return platform::local_clock_now();
}

QByteArray format_timestamp(LocalDateTime when) {
    using namespace std::chrono;
    // floor goes to the earlier midnight even for times before 1970, so the time of day left over
    // is never negative.
    const local_days day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{floor<seconds>(when - day)};
    std::array<char, 64> text{};  // room for any value of the fields
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02u %02d:%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return QByteArray(text.data(), TIMESTAMP_LENGTH);
}

std::optional<std::chrono::local_seconds> parse_timestamp(QByteArrayView text) {
    using namespace std::chrono;
    // Every fixed index below relies on this length.
    if (text.size() != TIMESTAMP_LENGTH) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int y = digits_value(text, 0, 4);
    const int mo = digits_value(text, 5, 2);
    const int d = digits_value(text, 8, 2);
    const int h = digits_value(text, 11, 2);
    const int mi = digits_value(text, 14, 2);
    const int s = digits_value(text, 17, 2);
    // A field with a non-digit arrives as -1 and is refused here, before the casts to unsigned.
    // Month and day need no upper limit yet, because the calendar check that follows refuses month
    // 13 or day 0.
    if (y < 1 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                              day{static_cast<unsigned>(d)}};
    // Knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
    if (!date.ok()) return std::nullopt;
    return local_days{date} + hours{h} + minutes{mi} + seconds{s};
}

std::optional<std::chrono::local_seconds> parse_timestamp(QStringView text) {
    if (text.size() != TIMESTAMP_LENGTH) return std::nullopt;
    std::array<char, TIMESTAMP_LENGTH> ascii{};
    for (qsizetype i = 0; i < TIMESTAMP_LENGTH; ++i) {
        const char16_t c = text[i].unicode();
        // Without this test the cast could turn a foreign character into a digit: U+0130 would
        // lose its upper byte and become 0x30, which is '0'.
        if (c > 0x7F) return std::nullopt;
        ascii[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return parse_timestamp(QByteArrayView(ascii.data(), TIMESTAMP_LENGTH));
}

}  // namespace arvesto
