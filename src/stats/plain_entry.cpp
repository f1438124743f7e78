#include "stats/plain_entry.h"

#include "settings/log_words.h"
#include "settings/text_rules.h"
#include "stats/entry_patterns.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace arvesto {
namespace {

// What follows the stamp: its closing bracket, a blank, the check mark with its variation
// selector, a blank and the company's opening bracket.
constexpr std::string_view MARKED_FRAME = "] \xE2\x9C\x94\xEF\xB8\x8F [";
constexpr qsizetype MARK = 1 + TIMESTAMP_LENGTH + 2;  // where the check mark begins
constexpr qsizetype GROUP = 1 + TIMESTAMP_LENGTH + qsizetype(MARKED_FRAME.size());
// The company pattern may take an opening bracket up to 15 code points past the check mark. A
// code point is at most four bytes and an undecodable sequence at most three, so no such
// bracket lies past this byte.
constexpr qsizetype FARTHEST_OPEN = MARK + 15 * 4;

// The separators in their order, as UTF-8. Each begins with a byte that always begins a
// sequence, followed by bytes that always continue it, so each occurs in the bytes exactly
// where its character occurs in the text.
constexpr std::array<std::string_view, 3> SEPARATORS = {"\xE2\x86\x92", "\xE2\x80\x99", "->"};

bool is_ascii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

bool is_ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool contains(QByteArrayView bytes, char c) {
    return std::memchr(bytes.data(), c, static_cast<std::size_t>(bytes.size())) != nullptr;
}

// Whether `name` begins with `prefix`, letter case aside.
bool starts_with_ascii(std::string_view name, QStringView prefix) {
    if (name.size() < static_cast<std::size_t>(prefix.size())) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (ascii_lower(name[static_cast<std::size_t>(i)]) !=
            ascii_lower(static_cast<char>(prefix[i].unicode())))
            return false;
    return true;
}

// Whether a prefix compares in the bytes as in the text: ASCII, and none of its letters one
// that a non-ASCII letter folds to ("k" and "s" are: the Kelvin sign, the long s).
bool is_byte_prefix(QStringView prefix) {
    return std::all_of(prefix.begin(), prefix.end(), [](QChar c) {
        if (c.unicode() >= 0x80) return false;
        const char lower = ascii_lower(static_cast<char>(c.unicode()));
        return lower != 'k' && lower != 's';
    });
}

// Whether the file name in `rest` (the line after its word or separator) is left out, as the
// text's trimmed file name tells; none when its white space is not all ASCII at the ends that
// matter.
std::optional<bool> is_excluded(QByteArrayView rest, QStringView prefix) {
    std::string_view name(rest.data(), static_cast<std::size_t>(rest.size()));
    while (!name.empty() && is_ascii_space(name.back())) name.remove_suffix(1);
    while (!name.empty() && is_ascii_space(name.front())) name.remove_prefix(1);
    if (!name.empty() && !is_ascii(name.back())) return std::nullopt;
    constexpr std::string_view XML = ".xml";
    if (name.size() >= XML.size() && std::equal(XML.begin(), XML.end(), name.end() - XML.size(),
                                                [](char a, char b) { return a == ascii_lower(b); }))
        return true;
    if (prefix.isEmpty()) return false;
    if (!is_byte_prefix(prefix)) return std::nullopt;
    const std::size_t cut = name.find_last_of("\\/");
    if (cut == std::string_view::npos && !name.empty() && !is_ascii(name.front()))
        return std::nullopt;
    return starts_with_ascii(cut == std::string_view::npos ? name : name.substr(cut + 1), prefix);
}

struct Separator {
    qsizetype at = -1;
    qsizetype length = 0;
};

Separator first_separator(QByteArrayView line) {
    const std::string_view text(line.data(), static_cast<std::size_t>(line.size()));
    for (const std::string_view separator : SEPARATORS) {
        const std::size_t at = text.find(separator);
        if (at != std::string_view::npos)
            return {static_cast<qsizetype>(at), static_cast<qsizetype>(separator.size())};
    }
    return {};
}

bool is_path_separator(char c) {
    return c == '\\' || c == '/';
}

// find_drive on the bytes, which are the characters where they are ASCII.
qsizetype find_drive(QByteArrayView text) {
    for (qsizetype i = 0; i + 2 < text.size(); ++i)
        if (is_drive_letter(static_cast<unsigned char>(text[i])) && text[i + 1] == ':' &&
            is_path_separator(text[i + 2]))
            return i;
    return -1;
}

// Whether an ASCII folder name is an archive folder; none for another, whose upper-case form
// the bytes do not show (a dotless i upper-cases to "I").
std::optional<bool> is_archive_folder(QByteArrayView folder) {
    if (!std::all_of(folder.begin(), folder.end(), is_ascii)) return std::nullopt;
    return std::any_of(ARCHIVE_FOLDERS.begin(), ARCHIVE_FOLDERS.end(), [&](QStringView archive) {
        return archive.size() == folder.size() &&
               std::equal(folder.begin(), folder.end(), archive.begin(), [](char c, QChar a) {
                   return c - (c >= 'a' && c <= 'z' ? 'a' - 'A' : 0) == a.unicode();
               });
    });
}

// The current entry from its company group on, the stamp's closing bracket at 20.
std::optional<PlainEntry> read_current(QByteArrayView line, qsizetype word, qsizetype copiat,
                                       QStringView prefix) {
    // The company pattern's first closing bracket is the stamp's (a stamp holds none), and
    // from it the match is at the bracket after the check mark: the group up to the first
    // closing bracket, which the blank and the word follow, when no other opening bracket
    // within reach could begin a match.
    const qsizetype close = word - 2;
    if (close <= GROUP || line[close] != ']' || line[word - 1] != ' ') return std::nullopt;
    const QByteArrayView group = line.sliced(GROUP, close - GROUP);
    if (contains(group, ']')) return std::nullopt;
    const qsizetype reach = std::max(close, std::min(line.size(), FARTHEST_OPEN + 1));
    if (contains(line.sliced(GROUP, reach - GROUP), '[')) return std::nullopt;
    qsizetype fisier = copiat + log_words::COPIAT.size();
    if (copiat < 0) {
        const Separator separator = first_separator(line);
        if (separator.at < 0) return std::nullopt;
        fisier = separator.at + separator.length;
    }
    const std::optional<bool> excluded = is_excluded(line.sliced(fisier), prefix);
    if (!excluded) return std::nullopt;
    return PlainEntry{PlainEntry::Firma::Group, group, *excluded};
}

// The older entry: the file name is the destination's last component, the company the folder
// after an archive folder that follows the source's drive.
std::optional<PlainEntry> read_older(QByteArrayView line, QStringView prefix) {
    // No opening bracket but the stamp's: the company pattern finds nothing.
    if (contains(line.sliced(1), '[')) return std::nullopt;
    const Separator separator = first_separator(line);
    if (separator.at < 0) return PlainEntry{PlainEntry::Firma::None, {}, false};
    const std::optional<bool> excluded =
        is_excluded(line.sliced(separator.at + separator.length), prefix);
    if (!excluded) return std::nullopt;
    const PlainEntry none{PlainEntry::Firma::None, {}, *excluded};
    const QByteArrayView source = line.first(separator.at);
    const qsizetype drive = find_drive(source);
    if (drive < 0) return none;
    const QByteArrayView folders = source.sliced(drive + 3);
    const auto first_end = std::find_if(folders.begin(), folders.end(), is_path_separator);
    if (first_end == folders.end()) return none;
    const std::optional<bool> archive =
        is_archive_folder(QByteArrayView(folders.begin(), first_end));
    if (!archive) return std::nullopt;
    if (!*archive) return none;
    const auto second_end = std::find_if(first_end + 1, folders.end(), is_path_separator);
    return PlainEntry{PlainEntry::Firma::Folder, QByteArrayView(first_end + 1, second_end),
                      *excluded};
}

}  // namespace

std::optional<PlainEntry> read_plain_entry(QByteArrayView line, qsizetype word, qsizetype copiat,
                                           QStringView uncounted_prefix) {
    constexpr qsizetype FRAME = 1 + TIMESTAMP_LENGTH;
    if (line.size() >= GROUP &&
        std::memcmp(line.data() + FRAME, MARKED_FRAME.data(), MARKED_FRAME.size()) == 0)
        return read_current(line, word, copiat, uncounted_prefix);
    return read_older(line, uncounted_prefix);
}

}  // namespace arvesto
