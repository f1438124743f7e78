#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace arvesto {

// Reads a part of the file at `path` and gives its bytes to `take` in blocks, each a run of
// whole lines except perhaps the file's last, in file order. The part begins at the start of
// the file when `from` is 0, else just after the first line feed at or after byte from - 1; it
// ends just after the first line feed at or after byte to - 1, or at the end of the file when
// `to` is -1 or there is no such line feed (bytes appended meanwhile included). Parts cut at
// the same places thus share no line and leave none out. A block is valid until `take` returns.
// False when the file cannot be opened or read.
bool read_log_part(const QString& path, qint64 from, qint64 to,
                   const std::function<void(QByteArrayView)>& take);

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
