#pragma once

#include <QStringView>

#include <array>
#include <optional>

namespace arvesto {

// The first folders of an older entry's source path under which the second folder is the
// company, compared with the folder's upper-case form.
inline constexpr std::array<QStringView, 7> ARCHIVE_FOLDERS = {
    u"SPV", u"ARHIVA", u"FACTURI", u"EFACTURI", u"DECLARATII", u"ETRANSPORT", u"E-FACTURI",
};

// The company of a current transfer entry: the first group of the first match of
//     \]\s*.{0,15}\[([^\]]+)\]\s+(?:Copiat|Extras)
// where \s is white space and . any code point, so that the check mark with its variation
// selector and blank fit in the 15. None when the line does not match.
std::optional<QStringView> find_company_group(QStringView line);

// The index of the first match of [A-Za-z]:[\\/] (a drive letter, a colon and a backslash
// or slash), or -1.
qsizetype find_drive(QStringView text);

}  // namespace arvesto
