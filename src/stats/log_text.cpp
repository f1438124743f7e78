#include "stats/log_text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

bool all_ascii(const unsigned char* p) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool read_log_bytes(const QString& path, QByteArray& bytes) {
    if (!QFileInfo::exists(path)) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    // The size it has now, then whatever has been appended since, up to the end of the file.
    bytes.resize(static_cast<qsizetype>(file.size()));
    qsizetype size = 0;
    while (size < bytes.size()) {
        const qint64 read = file.read(bytes.data() + size, bytes.size() - size);
        if (read < 0) return false;
        if (read == 0) break;
        size += static_cast<qsizetype>(read);
    }
    bytes.resize(size);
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
        if (end - p >= 16 && all_ascii(p)) {
            p += 16;
            continue;
        }
        const unsigned char lead = *p++;
        if (lead < 0x80) continue;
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
    // Neither reading gives more UTF-16 units than there are bytes.
    if (buffer_.size() < line.size()) buffer_.resize(line.size());
    QChar* const begin = buffer_.data();
    QChar* end = begin;
    if (encoding_ == LogEncoding::Utf8) {
        end = utf8_.appendToBuffer(begin, line);
    } else {
        for (const char byte : line) *end++ = QChar(windows_1252(static_cast<unsigned char>(byte)));
    }
    return QStringView(begin, end - begin);
}

}  // namespace arvesto
