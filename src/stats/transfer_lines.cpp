/*
 * Finds, in a byte buffer, the lines that hold one of two seven-byte words. The search tests
 * sixteen possible colon positions per step and finishes the last few one by one. next() asks it
 * for a word from position_ on, widens the hit to the whole line and leaves position_ at that
 * line's end, so repeated calls move forward and give a line once, however many words it holds.
 */
#include "stats/transfer_lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace arvesto {
namespace {

constexpr qsizetype WORD_LENGTH = 7;  // "Copiat:" and "Extras:"

bool is_transfer_word_at(const char* p) {
    return std::memcmp(p, "Copiat:", WORD_LENGTH) == 0 ||
           std::memcmp(p, "Extras:", WORD_LENGTH) == 0;
}

bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}

// Sixteen bytes at a time: a lane is set where the byte is ':', the byte before it 't' or
// 's' and the byte six before it 'C' or 'E'; only those places are compared in full.
using Lanes = unsigned char __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "lane n is byte n of the halves");

Lanes load(const char* p) {
    Lanes lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return lanes;
}

}  // namespace

qsizetype find_transfer_word(QByteArrayView text, qsizetype from) {
    const char* const begin = text.data();
    const qsizetype size = text.size();
    // A word starting at `from` has its colon six bytes on, so the load six bytes back never reads
    // before `from`. With `from` 0 the first step reads bytes 0 to 21, hence the bound colon + 16
    // <= size.
    qsizetype colon = from + WORD_LENGTH - 1;
    for (; colon + 16 <= size; colon += 16) {
        const Lanes at = load(begin + colon);
        const Lanes before = load(begin + colon - 1);
        const Lanes first = load(begin + colon - (WORD_LENGTH - 1));
        const Lanes hits = reinterpret_cast<Lanes>(
            (at == ':') & ((before == 't') | (before == 's')) & ((first == 'C') | (first == 'E')));
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        for (int half = 0; half < 2; ++half) {
            // One bit per lane (its top bit), lowest lane first.
            for (std::uint64_t bits = halves[half] & 0x8080808080808080ULL; bits != 0;
                 bits &= bits - 1) {
                // A hit in lane 10 is bit 23 of the second half: 8 + 23 / 8 = 10, and the word
                // starts at colon + 4.
                const qsizetype lane = half * 8 + std::countr_zero(bits) / 8;
                const qsizetype start = colon + lane - (WORD_LENGTH - 1);
                // The lanes leave the four middle bytes untested and would accept 'C' together
                // with 's', so a hit is only a candidate.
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

std::optional<TransferLines::Line> TransferLines::next() {
    const qsizetype word = find_transfer_word(text_, position_);
    if (word < 0) {
        // From here a further call starts with colon past the size and again finds nothing.
        position_ = text_.size();
        return std::nullopt;
    }
    const char* const begin = text_.data();
    qsizetype line_start = word;
    while (line_start > position_ && !is_line_end(begin[line_start - 1])) --line_start;
    const qsizetype after_word = word + WORD_LENGTH;
    const void* feed =
        std::memchr(begin + after_word, '\n', static_cast<std::size_t>(text_.size() - after_word));
    // Without LF the last line runs to the end of the bytes. A CR before that point ends the line
    // sooner, which covers both CR LF and a lone CR.
    qsizetype line_end = feed ? static_cast<const char*>(feed) - begin : text_.size();
    if (const void* carriage =
            std::memchr(begin + after_word, '\r', static_cast<std::size_t>(line_end - after_word)))
        line_end = static_cast<const char*>(carriage) - begin;
    // This stays on the line end itself, not past it, so the next walk back stops right after that
    // byte.
    position_ = line_end;
    const QByteArrayView line = text_.sliced(line_start, line_end - line_start);
    qsizetype copiat = word - line_start;
    if (std::memcmp(begin + word, "Copiat:", WORD_LENGTH) != 0) {
        // The index counts from behind the first word: a word at 4 and a find at 3 give 4 + 7 + 3
        // = 14.
        const qsizetype later = line.sliced(copiat + WORD_LENGTH).indexOf("Copiat:");
        copiat = later < 0 ? -1 : copiat + WORD_LENGTH + later;
    }
    return Line{line, copiat};
}

}  // namespace arvesto
