#pragma once

#include <QByteArray>
#include <QString>

namespace arvesto {

// Reads the whole file at `path` in one piece into `bytes`, reusing their storage; false
// when the file is missing or cannot be read.
bool read_log_bytes(const QString& path, QByteArray& bytes);

// Decodes single lines of one log from UTF-8 into a buffer that is reused from line to line,
// so that reading a line allocates nothing once the buffer has grown to the longest line.
// Each undecodable sequence becomes one U+FFFD: a byte that cannot begin a sequence, or the
// longest start of a well-formed sequence that is not followed by the rest of it (such as
// the tail of an entry cut short while it was written). An ASCII byte always stands for
// itself. A byte-order mark is kept as U+FEFF.
class LineDecoder {
public:
    // The text of `line`, valid until the next call.
    QStringView decode(QByteArrayView line);
    // The same, and in *mark the place in the text of the byte at `mark` (an ASCII byte), or
    // -1 when `mark` is -1.
    QStringView decode(QByteArrayView line, qsizetype* mark);

private:
    QString buffer_;
};

}  // namespace arvesto
