#include "stats/entry_patterns.h"

#include "settings/log_words.h"
#include "settings/text_rules.h"

namespace arvesto {
namespace {

constexpr qsizetype MAX_BETWEEN = 15;  // the code points of .{0,15}

// The position after up to `count` code points from `from`.
qsizetype advance_code_points(QStringView text, qsizetype from, qsizetype count) {
    qsizetype position = from;
    for (qsizetype taken = 0; taken < count && position < text.size(); ++taken) {
        const bool pair = text[position].isHighSurrogate() && position + 1 < text.size() &&
                          text[position + 1].isLowSurrogate();
        position += pair ? 2 : 1;
    }
    return position;
}

qsizetype skip_white_space(QStringView text, qsizetype from) {
    while (from < text.size() && is_blank(text[from].unicode())) ++from;
    return from;
}

// The part after the opening bracket at `open`: \[([^\]]+)\]\s+(?:Copiat|Extras). Neither
// the group nor the white space can give back characters to make a shorter match work, so
// the first closing bracket decides.
std::optional<QStringView> match_from_bracket(QStringView line, qsizetype open) {
    const qsizetype close = line.indexOf(QLatin1Char(']'), open + 1);
    if (close <= open + 1) return std::nullopt;
    const qsizetype word = skip_white_space(line, close + 1);
    if (word == close + 1) return std::nullopt;
    const QStringView rest = line.sliced(word);
    // The words without their colon.
    if (!rest.startsWith(log_words::COPIAT.chopped(1)) &&
        !rest.startsWith(log_words::EXTRAS.chopped(1)))
        return std::nullopt;
    return line.sliced(open + 1, close - open - 1);
}

}  // namespace

std::optional<QStringView> find_company_group(QStringView line) {
    // From a closing bracket, \s*.{0,15} reaches every position up to 15 code points past
    // its white space, and the greedy backtracking tries them from the farthest back, so
    // the opening bracket that counts is the farthest one from which the rest matches.
    for (qsizetype close = line.indexOf(QLatin1Char(']')); close >= 0;
         close = line.indexOf(QLatin1Char(']'), close + 1)) {
        const qsizetype first = close + 1;
        const qsizetype last =
            advance_code_points(line, skip_white_space(line, first), MAX_BETWEEN);
        for (qsizetype open = qMin(last, line.size() - 1); open >= first; --open) {
            if (line[open] != QLatin1Char('[')) continue;
            if (const auto group = match_from_bracket(line, open)) return group;
        }
    }
    return std::nullopt;
}

qsizetype find_drive(QStringView text) {
    for (qsizetype i = 0; i + 2 < text.size(); ++i) {
        if (is_drive_letter(text[i].unicode()) && text[i + 1] == QLatin1Char(':') &&
            (text[i + 2] == QLatin1Char('\\') || text[i + 2] == QLatin1Char('/')))
            return i;
    }
    return -1;
}

}  // namespace arvesto
