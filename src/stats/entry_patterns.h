#pragma once

#include <QStringView>

#include <optional>

namespace arvesto {

// The company of a current transfer entry: the first group of the first match of
//     \]\s*.{0,15}\[([^\]]+)\]\s+(?:Copiat|Extras)
// where \s is white space and . any code point, so that the check mark with its variation
// selector and blank fit in the 15. None when the line does not match.
std::optional<QStringView> find_company_group(QStringView line);

// The index of the first match of [A-Za-z]:[\\/] (a drive letter, a colon and a backslash
// or slash), or -1.
qsizetype find_drive(QStringView text);

}  // namespace arvesto
