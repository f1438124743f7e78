#include "stats/transfer_lines.h"

#include "settings/log_words.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace arvesto {
namespace {

constexpr qsizetype WORD_LENGTH = log_words::COPIAT.size();
static_assert(log_words::EXTRAS.size() == WORD_LENGTH);

bool is_word_at(const char* p, QLatin1StringView word) {
    return std::memcmp(p, word.data(), WORD_LENGTH) == 0;
}

bool is_transfer_word_at(const char* p) {
    return is_word_at(p, log_words::COPIAT) || is_word_at(p, log_words::EXTRAS);
}

bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}

// The words' first, next to last and last letters: ':' after 't' or 's', six after 'C' or 'E'.
constexpr char LAST = log_words::COPIAT.back().toLatin1();
constexpr char COPIAT_FIRST = log_words::COPIAT.front().toLatin1();
constexpr char EXTRAS_FIRST = log_words::EXTRAS.front().toLatin1();
constexpr char COPIAT_BEFORE_LAST = log_words::COPIAT.at(WORD_LENGTH - 2).toLatin1();
constexpr char EXTRAS_BEFORE_LAST = log_words::EXTRAS.at(WORD_LENGTH - 2).toLatin1();
static_assert(log_words::EXTRAS.back().toLatin1() == LAST);

// Sixteen bytes at a time: a lane is set where the byte is the words' last, the byte before it
// one of their next to last and the byte six before it one of their first; only those places
// are compared in full.
using Lanes = unsigned char __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "lane n is byte n of the halves");

Lanes load(const char* p) {
    Lanes lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return lanes;
}

// One bit per lane that is set, lane n as bit n.
unsigned lane_bits(Lanes hits) {
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    // Most stretches hold none: that is told before the bits are gathered.
    if ((halves[0] | halves[1]) == 0) return 0;
    // The top bit of each byte moved down to bit 0, then all eight gathered in the top byte.
    const auto packed = [](std::uint64_t half) {
        return static_cast<unsigned>(
            (((half & 0x8080808080808080ULL) >> 7) * 0x0102040810204080ULL) >> 56);
    };
    return packed(halves[0]) | packed(halves[1]) << 8;
}

unsigned line_end_bits(const char* p) {
    const Lanes bytes = load(p);
    return lane_bits(reinterpret_cast<Lanes>((bytes == '\n') | (bytes == '\r')));
}

// The first line end in [from, to), or `to`.
qsizetype first_line_end(const char* text, qsizetype from, qsizetype to) {
    for (; from + 16 <= to; from += 16)
        if (const unsigned bits = line_end_bits(text + from)) return from + std::countr_zero(bits);
    while (from < to && !is_line_end(text[from])) ++from;
    return from;
}

// Just after the last line end in [from, to), or `from`.
qsizetype after_last_line_end(const char* text, qsizetype from, qsizetype to) {
    for (; to - 16 >= from; to -= 16)
        if (const unsigned bits = line_end_bits(text + to - 16))
            return to - 16 + (31 - std::countl_zero(bits)) + 1;
    while (to > from && !is_line_end(text[to - 1])) --to;
    return to;
}

}  // namespace

qsizetype find_transfer_word(QByteArrayView text, qsizetype from) {
    const char* const begin = text.data();
    const qsizetype size = text.size();
    qsizetype colon = from + WORD_LENGTH - 1;
    for (; colon + 16 <= size; colon += 16) {
        const Lanes at = load(begin + colon);
        const Lanes before = load(begin + colon - 1);
        const Lanes first = load(begin + colon - (WORD_LENGTH - 1));
        const Lanes hits = reinterpret_cast<Lanes>(
            (at == LAST) & ((before == COPIAT_BEFORE_LAST) | (before == EXTRAS_BEFORE_LAST)) &
            ((first == COPIAT_FIRST) | (first == EXTRAS_FIRST)));
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        for (int half = 0; half < 2; ++half) {
            // One bit per lane (its top bit), lowest lane first.
            for (std::uint64_t bits = halves[half] & 0x8080808080808080ULL; bits != 0;
                 bits &= bits - 1) {
                const qsizetype lane = half * 8 + std::countr_zero(bits) / 8;
                const qsizetype start = colon + lane - (WORD_LENGTH - 1);
                if (is_transfer_word_at(begin + start)) return start;
            }
        }
    }
    for (; colon < size; ++colon) {
        const qsizetype start = colon - (WORD_LENGTH - 1);
        if (is_transfer_word_at(begin + start)) return start;
    }
    return -1;
}

bool holds_eroare(QByteArrayView line) {
    constexpr qsizetype LENGTH = log_words::EROARE.size();
    constexpr char FIRST = log_words::EROARE.front().toLatin1();
    constexpr char BEFORE_LAST = log_words::EROARE.at(LENGTH - 2).toLatin1();
    constexpr char END = log_words::EROARE.back().toLatin1();
    const char* const begin = line.data();
    const auto is_word_at = [&](qsizetype start) {
        return std::memcmp(begin + start, log_words::EROARE.data(), LENGTH) == 0;
    };
    qsizetype last = LENGTH - 1;
    for (; last + 16 <= line.size(); last += 16) {
        const Lanes at = load(begin + last);
        const Lanes before = load(begin + last - 1);
        const Lanes first = load(begin + last - (LENGTH - 1));
        for (unsigned bits = lane_bits(
                 reinterpret_cast<Lanes>((at == END) & (before == BEFORE_LAST) & (first == FIRST)));
             bits != 0; bits &= bits - 1)
            if (is_word_at(last + std::countr_zero(bits) - (LENGTH - 1))) return true;
    }
    for (; last < line.size(); ++last)
        if (is_word_at(last - (LENGTH - 1))) return true;
    return false;
}

std::optional<TransferLines::Line> TransferLines::next() {
    const qsizetype word = next_word_ ? *next_word_ : find_transfer_word(text_, position_);
    next_word_.reset();
    if (word < 0) {
        position_ = text_.size();
        return std::nullopt;
    }
    const char* const begin = text_.data();
    const qsizetype line_start = after_last_line_end(begin, position_, word);
    const qsizetype line_end = first_line_end(begin, word + WORD_LENGTH, text_.size());
    position_ = line_end;
    const QByteArrayView line = text_.sliced(line_start, line_end - line_start);
    const qsizetype first = word - line_start;
    // The first "Copiat:" of the line, looked for as the next line's word would be: a word
    // found past the line is that.
    qsizetype copiat = word;
    while (copiat >= 0 && !is_word_at(begin + copiat, log_words::COPIAT)) {
        copiat = find_transfer_word(text_, copiat + WORD_LENGTH);
        if (copiat < 0 || copiat >= line_end) {
            next_word_ = copiat;
            copiat = -1;
        }
    }
    return Line{line, first, copiat < 0 ? -1 : copiat - line_start};
}

}  // namespace arvesto
