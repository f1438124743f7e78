#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace arvesto {

// A decimal whole number of any length, as the update endpoint's texts carry it: blanks
// around it and one leading "+" or "-" allowed, nothing else ("", "1.5", "9-beta" and "0x1"
// are not numbers). Kept as its digits, so no version piece or size can overflow.
struct WholeNumber {
    bool negative = false;  // never set for zero
    QString digits;         // without leading zeros; "0" for zero

    std::strong_ordering operator<=>(const WholeNumber& other) const;
    bool operator==(const WholeNumber& other) const = default;

    // The value when it fits in 64 bits.
    std::optional<std::int64_t> to_int64() const;
};

std::optional<WholeNumber> parse_whole_number(QStringView text);

}  // namespace arvesto
