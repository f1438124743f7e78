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

// Windows-1252 from 0x80 to 0x9F; the five bytes the code page leaves undefined read as U+FFFD.
// Every other byte stands for the code point of the same value.
constexpr std::array<char16_t, 32> WINDOWS_1252_HIGH = {
    0x20AC, REPLACEMENT, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030,      0x0160, 0x2039, 0x0152, REPLACEMENT, 0x017D, REPLACEMENT,
    REPLACEMENT, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122,      0x0161, 0x203A, 0x0153, REPLACEMENT, 0x017E, 0x0178,
};

char16_t windows_1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return WINDOWS_1252_HIGH[byte - 0x80];
    return byte;
}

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

// The length of a UTF-8 sequence begun but not finished at the end of `bytes`, or 0.
qsizetype incomplete_tail(QByteArrayView bytes) {
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (byte < 0x80) return 0;
        if (byte >= 0xC0) {
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? back : 0;
        }
    }
    return 0;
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
            range.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && read_range(range, bytes.data(), from, to);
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

bool is_utf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // Past ASCII eight bytes at a time, up to the first byte with its top bit set.
        if (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            const std::uint64_t top_bits = word & 0x8080808080808080ULL;
            if (top_bits == 0) {
                p += 8;
                continue;
            }
            p += std::countr_zero(top_bits) / 8;
        } else if (*p < 0x80) {
            ++p;
            continue;
        }
        const unsigned char lead = *p++;
        // The well-formed sequences: the lead byte fixes the length and the range of the
        // second byte (which rules out overlong forms, surrogates and values past U+10FFFF).
        int continuation = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        for (int i = 0; i < continuation; ++i, ++p) {
            if (p == end) return true;
            if (*p < low || *p > high) return false;
            low = 0x80;
            high = 0xBF;
        }
    }
    return true;
}

LineDecoder::LineDecoder(LogEncoding encoding)
    : encoding_(encoding),
      utf8_(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom) {}

QStringView LineDecoder::decode(QByteArrayView line) {
    qsizetype none = -1;
    return decode(line, &none);
}

QStringView LineDecoder::decode(QByteArrayView line, qsizetype* mark) {
    // Neither reading gives more UTF-16 units than there are bytes.
    if (buffer_.size() < line.size()) buffer_.resize(line.size());
    QChar* const begin = buffer_.data();
    QChar* end = begin;
    if (*mark < 0) {
        end = append(end, line);
    } else {
        // Cut at an ASCII byte, which stands alone in either reading.
        const qsizetype byte = *mark;
        end = append(end, line.first(byte));
        *mark = end - begin;
        end = append(end, line.sliced(byte));
    }
    return QStringView(begin, end - begin);
}

QChar* LineDecoder::append(QChar* out, QByteArrayView bytes) {
    if (encoding_ == LogEncoding::Windows1252) {
        for (const char byte : bytes) *out++ = QChar(windows_1252(static_cast<unsigned char>(byte)));
        return out;
    }
    // A sequence cut short by the end of the log reads as one U+FFFD.
    const qsizetype cut = incomplete_tail(bytes);
    out = utf8_.appendToBuffer(out, bytes.first(bytes.size() - cut));
    if (cut > 0) *out++ = QChar(REPLACEMENT);
    return out;
}

}  // namespace arvesto
