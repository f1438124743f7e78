#include "sync/presence.h"

#include <QChar>

#include <array>

namespace arvesto {

namespace {

// Windows compares file names through its upper-case table (the one published for Windows 8
// and written to NTFS volumes), which maps one UTF-16 unit to another: surrogates, and so the
// letters beyond the Basic Multilingual Plane, stay as they are. The table holds the simple
// upper-case mappings of Unicode 5.1 whose upper-case letter maps back to the letter, so
// dotless ı, long ſ, final ς, the micro sign and title-case digraphs such as ǅ keep their own
// names.
using UpperTable = std::array<char16_t, 0x10000>;

bool in_windows_table(char32_t unit, char32_t upper) {
    return upper != unit && !QChar::requiresSurrogates(upper) && QChar::toLower(upper) == unit &&
           QChar::unicodeVersion(unit) <= QChar::Unicode_5_1 &&
           QChar::unicodeVersion(upper) <= QChar::Unicode_5_1;
}

UpperTable build_upper_table() {
    UpperTable table{};
    for (char32_t unit = 0; unit < table.size(); ++unit) {
        const char32_t upper = QChar::isSurrogate(unit) ? unit : QChar::toUpper(unit);
        table[unit] = static_cast<char16_t>(in_windows_table(unit, upper) ? upper : unit);
    }
    return table;
}

const UpperTable& upper_table() {
    static const UpperTable table = build_upper_table();
    return table;
}

}  // namespace

// Keys are taken of whole paths for every copy: ASCII goes without the table.
QString PresenceSet::key(const QString& name) {
    const qsizetype n = name.size();
    QString result(n, Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(name.utf16());
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = in[i];
        if (unit < 0x80) {
            out[i] =
                unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
        } else {
            out[i] = upper_table()[unit];
        }
    }
    return result;
}

void PresenceSet::insert(const QString& name) {
    keys.insert(key(name));
}

bool PresenceSet::contains(const QString& name) const {
    return keys.contains(key(name));
}

}  // namespace arvesto
