#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace arvesto {

// How the bytes of one log are read as text: as UTF-8 when they are UTF-8 (see is_utf8),
// otherwise as the Windows code page.
enum class LogEncoding { Utf8, Windows1252 };

// Reads the whole file at `path` in one piece into `bytes`, reusing their storage; false
// when the file is missing or cannot be read.
bool read_log_bytes(const QString& path, QByteArray& bytes);

// True when `bytes` are well-formed UTF-8. A sequence cut short by the end of the bytes is
// accepted: it is the tail of an entry still being appended, and reads as U+FFFD.
bool is_utf8(QByteArrayView bytes);

// Decodes single lines of one log into a buffer that is reused from line to line, so that
// reading a line allocates nothing once the buffer has grown to the longest line.
// Undecodable bytes become U+FFFD; a byte-order mark is kept as U+FEFF.
class LineDecoder {
public:
    explicit LineDecoder(LogEncoding encoding);

    // The text of `line`, valid until the next call.
    QStringView decode(QByteArrayView line);
    // The same, and in *mark the place in the text of the byte at `mark` (an ASCII byte), or
    // -1 when `mark` is -1.
    QStringView decode(QByteArrayView line, qsizetype* mark);

private:
    QChar* append(QChar* out, QByteArrayView bytes);

    LogEncoding encoding_;
    QStringDecoder utf8_;
    QString buffer_;
};

}  // namespace arvesto
