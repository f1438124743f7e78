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

}  // namespace

QString PresenceSet::key(const QString& name) {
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

void PresenceSet::insert(const QString& name) { keys.insert(key(name)); }

bool PresenceSet::contains(const QString& name) const { return keys.contains(key(name)); }

}  // namespace arvesto
