/*
 * Holds hand-written matchers to simple reference versions of the same rules: regular expressions
 * for the company group and the drive, and a plain byte loop for the transfer lines. Fixed rows
 * cover known edge cases, then thousands of texts put together from telling pieces search for
 * differences. Most tests here contain no expected results of their own, so changing a rule means
 * changing the reference and the matcher together. The generators have fixed seeds, which makes a
 * reported difference repeatable.
 */
#include "stats/entry_patterns.h"
#include "stats/transfer_lines.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <string_view>

namespace {

// The patterns as the regular-expression engine reads them, to hold the hand-written
// matchers to. \s there also takes U+180E, which Unicode no longer counts as white space,
// so the generated texts leave it out.
const QRegularExpression COMPANY_PATTERN(
    QStringLiteral("\\]\\s*.{0,15}\\[([^\\]]+)\\]\\s+(?:Copiat|Extras)"),
    QRegularExpression::UseUnicodePropertiesOption);
// An ASCII letter, a colon and either kind of slash, anywhere in the text.
const QRegularExpression DRIVE_PATTERN(QStringLiteral("[A-Za-z]:[\\\\\\/]"));

// The first group as an offset and a length, or (-1, 0).
std::pair<qsizetype, qsizetype> expected_group(const QString& line) {
    // Offsets are in UTF-16 units. The group has at least one character when the pattern matches,
    // so (-1, 0) cannot be mistaken for a match.
    const QRegularExpressionMatch match = COMPANY_PATTERN.match(line);
    if (!match.hasMatch()) return {-1, 0};
    return {match.capturedStart(1), match.capturedLength(1)};
}

std::pair<qsizetype, qsizetype> actual_group(const QString& line) {
    const std::optional<QStringView> group = arvesto::find_company_group(line);
    if (!group) return {-1, 0};
    // The offset comes from subtracting pointers, which is valid only because the group is a view
    // into line itself and not into a copy.
    return {group->data() - line.data(), group->size()};
}

// Joins up to max_pieces random pieces. The bound of random.bounded is exclusive, hence the + 1; a
// count of 0 gives the empty text, which is a wanted case.
QString random_text(QRandomGenerator& random, const QStringList& pieces, int max_pieces) {
    QString text;
    const int count = static_cast<int>(random.bounded(max_pieces + 1));
    for (int i = 0; i < count; ++i) text += pieces[static_cast<int>(random.bounded(pieces.size()))];
    return text;
}

// The lines of `text` (ending at LF, CR LF or a lone CR) that hold either word.
QList<QByteArray> expected_transfer_lines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    // The condition lets start equal the size, so an empty text or one ending in a break still has
    // a last, empty line. The break below leaves the loop before text[end] would be read past the
    // last byte.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const QByteArray line = text.mid(start, end - start);
        if (line.contains("Copiat:") || line.contains("Extras:")) lines.append(line);
        if (end == text.size()) break;
        // CR LF is one break of two bytes. In "a\r\nb" the first line ends at 1 and the next
        // starts at 3; with a lone CR it would start at 2.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

}  // namespace

class TestEntryPatterns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows give inputs alone; company_pattern asks COMPANY_PATTERN for the expected group.
    void company_pattern_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("current copy") << "[2024-05-01 10:00:00] ✔️ [ALFA SRL] Copiat: x.pdf";
        QTest::newRow("current extraction")
            << "[2024-05-01 10:00:00] ✔️ [ALFA SRL] Extras: a.zip → b.pdf";
        QTest::newRow("older form")
            << "[2024-05-01 10:00:00] ✔️ Copiat: W:\\SPV\\ALFA\\x.pdf → Z:\\x.pdf";
        // No group is found here: the group cannot contain a closing bracket, and the one before
        // the transfer word has no opening bracket of its own.
        QTest::newRow("bracket inside the company") << "[t] ✔️ [ALFA [X] SRL] Copiat: x";
        // The part before the group takes as much as it can, so the result is b at offset 7 and
        // not a at offset 3.
        QTest::newRow("farthest opening bracket") << "] [a] [b] Copiat: x";
        // The three blanks fall to the white-space part and leave exactly 15 characters before the
        // bracket. The next row has 16 and no match.
        QTest::newRow("opening bracket 15 past the blanks") << "]   123456789012345[a] Copiat";
        QTest::newRow("opening bracket 16 past the blanks") << "]   1234567890123456[a] Copiat";
        QTest::newRow("surrogate pairs count once") << "] 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀[a] Copiat";
        QTest::newRow("empty group") << "] [] Copiat";
        QTest::newRow("no white space before the word") << "] [a]Copiat";
        QTest::newRow("word cut short") << "] [a] Copia";
        // The first closing bracket is too far from an opening one, so the search has to go on
        // from a later closing bracket.
        QTest::newRow("a later closing bracket matches")
            << "] xxxxxxxxxxxxxxxxxxxxxx ] [b]\u2003Extras";
        QTest::newRow("ideographic space") << "]\u3000[a]\u3000Copiat";
        QTest::newRow("line separator") << "]\u2028[a]\u2028Copiat";
        QTest::newRow("no closing bracket first") << "[a] Copiat";
    }

    void company_pattern() {
        QFETCH(QString, line);
        QCOMPARE(actual_group(line), expected_group(line));
    }

    void company_pattern_on_generated_lines() {
        // Whole words and bracket groups are pieces of their own; single random characters would
        // hardly ever form a match, and the cut-short "Copia" gives near misses.
        const QStringList pieces = {"]",      "[",     " ", " ",      "\u00A0",  "\t",
                                    "a",      "B",     "✔", "\uFE0F", "😀",       "Copiat",
                                    "Extras", "Copia", ":", "x",      "[FIRMA]", "] "};
        QRandomGenerator random(20240501);
        for (int i = 0; i < 50000; ++i) {
            const QString line = random_text(random, pieces, 24);
            const auto expected = expected_group(line);
            // Compared by hand so that the failure message shows the generated line, not just two
            // offsets.
            if (actual_group(line) != expected)
                QFAIL(qPrintable(QStringLiteral("differs on \"%1\"").arg(line)));
        }
    }

    void drive_pattern_on_generated_texts() {
        const QStringList pieces = {"C", "z", "Ș", ":", "\\", "/", "1", " ", "W:", ":\\"};
        QRandomGenerator random(7);
        for (int i = 0; i < 20000; ++i) {
            const QString text = random_text(random, pieces, 10);
            const QRegularExpressionMatch match = DRIVE_PATTERN.match(text);
            // find_drive must give the offset of the first match in UTF-16 units, or -1 without
            // one.
            QCOMPARE(arvesto::find_drive(text),
                     match.hasMatch() ? match.capturedStart() : qsizetype{-1});
        }
    }

    // Texts long enough to cross the sixteen-byte steps of the search, words at every offset.
    void transfer_lines_on_generated_texts() {
        // Some words come in parts that meet at random: "C" followed by "opiat:" makes a transfer
        // word across a piece boundary, while "Copiat" without a colon must not count as one.
        const QList<QByteArray> pieces = {
            "Copiat:", "Extras:", "Copiat", "Extras", "opiat:",   "C",        "E", "s:",
            "t:",      "\r",      "\n",     "\r\n",   "abcdefgh", "\xC8\x98", "[", "x"};
        QRandomGenerator random(31);
        for (int i = 0; i < 20000; ++i) {
            QByteArray text;
            const int count = static_cast<int>(random.bounded(40));
            for (int j = 0; j < count; ++j)
                text += pieces[static_cast<int>(random.bounded(pieces.size()))];
            QList<QByteArray> actual;
            // The lines are views into text, which therefore has to stay unchanged while they are
            // read; the results are copied for the comparison.
            arvesto::TransferLines lines(text);
            while (const auto line = lines.next()) {
                actual.append(line->text.toByteArray());
                // copiat is the offset of "Copiat:" within its line and -1 when the line was
                // chosen for "Extras:" alone, just as indexOf reports it.
                if (line->copiat != line->text.indexOf("Copiat:"))
                    QFAIL(qPrintable("Copiat: misplaced in " + text.toPercentEncoding()));
            }
            if (actual != expected_transfer_lines(text))
                QFAIL(qPrintable("differs on " + text.toPercentEncoding()));
        }
    }
};

QTEST_GUILESS_MAIN(TestEntryPatterns)
#include "test_entry_patterns.moc"
