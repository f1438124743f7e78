#pragma once

#include <QByteArrayView>

#include <optional>

namespace arvesto {

// Walks, first to last, the lines of a log's bytes that hold "Copiat:" or "Extras:", the
// words that mark a transfer entry. A line ends at LF, CR LF or a lone CR and is given
// without its line end. The bytes are UTF-8, possibly with undecodable sequences; an ASCII
// byte is never part of one, so an ASCII word occurs in the bytes exactly where it occurs
// in the text.
class TransferLines {
public:
    explicit TransferLines(QByteArrayView text) : text_(text) {}

    struct Line {
        QByteArrayView text;
        qsizetype word;    // where the first "Copiat:" or "Extras:" of the line begins
        qsizetype copiat;  // where the first "Copiat:" of the line begins, or -1
    };

    // The next such line, or none after the last.
    std::optional<Line> next();

private:
    QByteArrayView text_;
    qsizetype position_ = 0;  // where the search goes on: the end of the line last given
    std::optional<qsizetype> next_word_;  // the next line's word, when found already (-1: none)
};

// The index of the first "Copiat:" or "Extras:" at or after `from`, or -1.
qsizetype find_transfer_word(QByteArrayView text, qsizetype from);

// Whether the line holds "Eroare", the word of a failure.
bool holds_eroare(QByteArrayView line);

}  // namespace arvesto
