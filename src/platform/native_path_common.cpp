/*
 * Converts paths between QString and the platform's native form. On Windows both are wide text and
 * pass straight through. Elsewhere from_native() decodes UTF-8 with sequence_length() and turns
 * each undecodable byte into a marker unit, while to_native() encodes with append_utf8() and turns
 * markers back into bytes. Both directions must agree on the marker range, U+DC80 to U+DCFF, or
 * names would not survive the round trip.
 */
#include "platform/native_path.h"

#include <string>

namespace arvesto {

#ifndef Q_OS_WIN
namespace {

// POSIX names are bytes, most often UTF-8 but not always. A byte that begins no valid UTF-8
// sequence becomes the lone surrogate U+DC00 plus the byte (never a character of valid text),
// and back: a name read and written again keeps its bytes, and copies and folders made from
// it are named as their sources.
constexpr char16_t byte_unit_base = 0xDC00;

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t sequence_length(const std::string& bytes, std::size_t at, char32_t& code) {
    // char may be signed, and a byte such as 0xC3 would then compare as negative.
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values past
    // U+10FFFF, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        // The smallest code that needs this many bytes, used below to refuse overlong forms.
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    // E0 80 AF is refused because it yields 0x2F, below 0x800. Surrogates must be refused too: ED
    // B2 80 would decode to U+DC80, which to_native() would write back as the single byte 80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Expects a code that is no surrogate, which to_native() ensures. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void append_utf8(std::string& bytes, char32_t code) {
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xE0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace
#endif

std::filesystem::path to_native(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path.at(i).unicode();
        // Pairs are tested before markers because the low half of a real pair can lie in the
        // marker range: U+1F480 is D83D DC80.
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() &&
            path.at(i + 1).isLowSurrogate()) {
            append_utf8(bytes, QChar::surrogateToUcs4(unit, path.at(i + 1).unicode()));
            ++i;
        } else if (unit >= byte_unit_base + 0x80 && unit <= byte_unit_base + 0xFF) {
            bytes += static_cast<char>(unit - byte_unit_base);
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate outside the marker range stands for no byte, so it cannot be kept
            // and becomes U+FFFD.
            append_utf8(bytes, QChar::ReplacementCharacter);
        } else {
            append_utf8(bytes, unit);
        }
    }
    return std::filesystem::path(std::move(bytes));
#endif
}

QString from_native(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    const std::string& bytes = path.native();
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = sequence_length(bytes, at, code);
        // Only one byte is consumed, so a valid sequence right after it is still found. That byte
        // is at least 0x80, since ASCII always decodes.
        if (length == 0) {
            text += QChar(
                static_cast<char16_t>(byte_unit_base + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(static_cast<char16_t>(code));
        }
        at += length;
    }
    return text;
#endif
}

}  // namespace arvesto
