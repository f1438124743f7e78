#include "stats/log_text.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace arvesto {
namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;
// Small enough to stay in the processor's cache between its reading and its counting.
constexpr std::size_t BLOCK_BYTES = 512 * 1024;

// The index of the last line feed or carriage return of `bytes`, or -1.
qsizetype last_line_end(QByteArrayView bytes) {
    qsizetype at = bytes.size() - 1;
    while (at >= 0 && bytes[at] != '\n' && bytes[at] != '\r') --at;
    return at;
}

// Writes the text of the UTF-8 `bytes` from `out` on and returns the end of it. `out` has
// room for as many units as there are bytes, which no text of them exceeds.
QChar* append_utf8(QChar* out, QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // ASCII eight bytes at a time, up to the first byte with its top bit set. All eight are
        // written, within the room of the bytes read, and those past that byte are overwritten.
        if (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            const std::uint64_t top_bits = word & 0x8080808080808080ULL;
            for (int i = 0; i < 8; ++i) out[i] = QChar(char16_t(p[i]));
            const int ascii = top_bits == 0 ? 8 : std::countr_zero(top_bits) / 8;
            p += ascii;
            out += ascii;
            if (ascii == 8) continue;
        } else if (*p < 0x80) {
            *out++ = QChar(char16_t(*p++));
            continue;
        }
        const unsigned char lead = *p++;
        // The well-formed sequences: the lead byte fixes the length and the range of the
        // second byte (which rules out overlong forms, surrogates and values past U+10FFFF).
        int continuation = 0;
        char32_t code = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
            code = lead & 0x1FU;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            code = lead & 0x0FU;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            code = lead & 0x07U;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            *out++ = QChar(REPLACEMENT);
            continue;
        }
        // As far as the bytes go on as the sequence must; the byte that breaks it off is not
        // taken and begins what comes next.
        int taken = 0;
        for (; taken < continuation && p < end && *p >= low && *p <= high; ++taken, ++p) {
            code = (code << 6) | (*p & 0x3FU);
            low = 0x80;
            high = 0xBF;
        }
        if (taken < continuation) {
            *out++ = QChar(REPLACEMENT);
        } else if (QChar::requiresSurrogates(code)) {
            *out++ = QChar(QChar::highSurrogate(code));
            *out++ = QChar(QChar::lowSurrogate(code));
        } else {
            *out++ = QChar(char16_t(code));
        }
    }
    return out;
}

}  // namespace

bool read_log_part(const QString& path, qint64 from, qint64 to,
                   const std::function<void(QByteArrayView)>& take) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    qint64 at = from == 0 ? 0 : from - 1;  // where in the file the block begins
    if (!file.seek(at)) return false;
    std::vector<char> block(BLOCK_BYTES);
    qsizetype held = 0;  // the start of a line kept from the last read
    bool begun = from == 0;
    for (;;) {
        // A line longer than the block.
        if (held == static_cast<qsizetype>(block.size())) block.resize(block.size() * 2);
        const qint64 read =
            file.read(block.data() + held, static_cast<qint64>(block.size()) - held);
        if (read < 0) return false;
        const QByteArrayView bytes(block.data(), held + static_cast<qsizetype>(read));
        qsizetype begin = 0;
        if (!begun) {
            const qsizetype feed = bytes.indexOf('\n');
            if (feed < 0) {
                if (read == 0) return true;
                at += bytes.size();
                held = 0;
                continue;
            }
            begin = feed + 1;
            begun = true;
        }
        if (to >= 0 && at + bytes.size() >= to) {
            const qsizetype feed =
                bytes.indexOf('\n', std::max<qsizetype>(static_cast<qsizetype>(to - 1 - at), 0));
            if (feed >= 0) {
                if (feed + 1 > begin) take(bytes.sliced(begin, feed + 1 - begin));
                return true;
            }
        }
        if (read == 0) {
            if (bytes.size() > begin) take(bytes.sliced(begin));
            return true;
        }
        const qsizetype end = std::max(begin, last_line_end(bytes) + 1);
        if (end > begin) take(bytes.sliced(begin, end - begin));
        held = bytes.size() - end;
        std::memmove(block.data(), block.data() + end, static_cast<std::size_t>(held));
        at += end;
    }
}

QStringView LineDecoder::decode(QByteArrayView line) {
    qsizetype none = -1;
    return decode(line, &none);
}

QStringView LineDecoder::decode(QByteArrayView line, qsizetype* mark) {
    if (buffer_.size() < line.size()) buffer_.resize(line.size());
    QChar* const begin = buffer_.data();
    QChar* end = begin;
    if (*mark < 0) {
        end = append_utf8(end, line);
    } else {
        // Cut at an ASCII byte, which ends any sequence before it and stands alone.
        const qsizetype byte = *mark;
        end = append_utf8(end, line.first(byte));
        *mark = end - begin;
        end = append_utf8(end, line.sliced(byte));
    }
    return QStringView(begin, end - begin);
}

}  // namespace arvesto
