#pragma once

// The text and number rules that settings, logs, matching, months and statistics share, each
// written once: the code-point classes, the whole-number parse, the drive-letter test and the
// log's time stamp.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace arvesto {

// White space: the White_Space property (blank, tab, no-break space and the like).
inline bool is_blank(char32_t c) {
    return QChar::isSpace(c);
}
// A decimal digit of any script (category Nd).
inline bool is_digit(char32_t c) {
    return QChar::category(c) == QChar::Number_DecimalDigit;
}
// A word character: a letter or number of any script, or the underscore. Combining marks are
// none.
inline bool is_word(char32_t c) {
    return c == U'_' || QChar::isLetterOrNumber(c);
}

// A whole number read in base 10: blanks around it allowed, an optional sign, decimal digits of
// any script.
struct WholeNumber {
    bool negative = false;
    std::string digits;  // ASCII, without leading zeros; "0" for zero

    // The number in decimal with at least `min_digits` digits, zeros in front.
    std::string written(std::size_t min_digits) const;
    // The number, or none beyond the range of a 64-bit whole number.
    std::optional<std::int64_t> value() const;
};
std::optional<WholeNumber> read_whole_number(QStringView text);

// The letters that name a drive: A to Z in either case.
inline bool is_drive_letter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}
// Whether the text begins with a drive such as Z: (a drive letter and a colon).
inline bool starts_with_drive(std::u16string_view text) {
    return text.size() >= 2 && is_drive_letter(text[0]) && text[1] == u':';
}

// A wall-clock date and time of the local clock, without a time zone, to the microsecond.
using LocalDateTime = std::chrono::local_time<std::chrono::microseconds>;

// The local clock now.
LocalDateTime local_now();

// A log entry's time stamp "YYYY-MM-DD HH:MM:SS": four-digit year, every other field two digits,
// the hour on the 24-hour clock, no fraction and no time zone.
inline constexpr qsizetype TIMESTAMP_LENGTH = 19;
// The time stamp of `when`; the fraction of a second is dropped.
QByteArray format_timestamp(LocalDateTime when);
// Reads exactly a time stamp: ASCII digits, every field zero-padded, a real date (year 1 to
// 9999) and a time of day from 00:00:00 to 23:59:59. None for anything else.
std::optional<std::chrono::local_seconds> parse_timestamp(QByteArrayView text);
std::optional<std::chrono::local_seconds> parse_timestamp(QStringView text);

}  // namespace arvesto
