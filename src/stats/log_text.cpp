#include "stats/log_text.h"

#include "stats/side_by_side.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace arvesto {
namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;
constexpr std::size_t READ_STEP = 16 * 1024;

// Reads bytes [from, to) of `file` into `into` + from; false when they cannot all be read.
bool read_range(QFile& file, char* into, qsizetype from, qsizetype to) {
    if (!file.seek(from)) return false;
    while (from < to) {
        const qint64 read = file.read(into + from, to - from);
        if (read <= 0) return false;
        from += static_cast<qsizetype>(read);
    }
    return true;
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

bool read_log_bytes(const QString& path, QByteArray& bytes) {
    if (!QFileInfo::exists(path)) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    // The size it has now, in ranges read side by side through handles of their own (which
    // spreads the cost of first touching fresh memory over the processors), then whatever
    // has been appended since.
    const qsizetype size = static_cast<qsizetype>(file.size());
    bytes.resize(size);
    const qsizetype parts = side_by_side_parts(size);
    std::vector<char> complete(static_cast<std::size_t>(parts), 0);
    run_side_by_side(parts, [&](qsizetype part) {
        const qsizetype from = size / parts * part;
        const qsizetype to = part + 1 == parts ? size : size / parts * (part + 1);
        QFile range(path);
        complete[static_cast<std::size_t>(part)] =
            range.open(QIODevice::ReadOnly | QIODevice::Unbuffered) &&
            read_range(range, bytes.data(), from, to);
    });
    if (std::find(complete.begin(), complete.end(), 0) != complete.end()) return false;
    if (!file.seek(size)) return false;
    std::array<char, READ_STEP> appended;
    for (;;) {
        const qint64 read = file.read(appended.data(), READ_STEP);
        if (read < 0) return false;
        if (read == 0) break;
        bytes.append(appended.data(), static_cast<qsizetype>(read));
    }
    return true;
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
