#include "sync/presence.h"

#include <QChar>

namespace arvesto {

namespace {

void append_code_point(QString& text, char32_t code_point) {
    if (QChar::requiresSurrogates(code_point)) {
        text.append(QChar(QChar::highSurrogate(code_point)));
        text.append(QChar(QChar::lowSurrogate(code_point)));
    } else {
        text.append(QChar(static_cast<char16_t>(code_point)));
    }
}

// The key built code point by code point, for a name where a mapping changes the number of
// UTF-16 units.
QString key_by_appending(const QString& name) {
    QString result;
    result.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t code_point = name.at(i).unicode();
        if (name.at(i).isHighSurrogate() && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            code_point = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        // A lone surrogate maps to itself.
        append_code_point(result, QChar::toUpper(code_point));
    }
    return result;
}

}  // namespace

// Keys are taken of whole paths for every copy, so the usual case (each code point mapped to
// one of the same width, ASCII without a table look-up) writes in place.
QString PresenceSet::key(const QString& name) {
    const qsizetype n = name.size();
    QString result(n, Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(name.utf16());
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = in[i];
        if (unit < 0x80) {
            out[i] = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(unit, in[i + 1]));
            if (!QChar::requiresSurrogates(upper)) {
                return key_by_appending(name);
            }
            out[i] = QChar::highSurrogate(upper);
            out[++i] = QChar::lowSurrogate(upper);
        } else {
            // A lone surrogate maps to itself.
            const char32_t upper = QChar::toUpper(char32_t{unit});
            if (QChar::requiresSurrogates(upper)) {
                return key_by_appending(name);
            }
            out[i] = static_cast<char16_t>(upper);
        }
    }
    return result;
}

void PresenceSet::insert(const QString& name) { keys.insert(key(name)); }

bool PresenceSet::contains(const QString& name) const { return keys.contains(key(name)); }

}  // namespace arvesto
