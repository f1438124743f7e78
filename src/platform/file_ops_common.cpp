#include "platform/file_ops.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace arvesto::platform {

namespace {

using NativeChar = NativePath::value_type;
using NativeString = NativePath::string_type;

constexpr std::string_view temporary_marker = ".~arv";
// After the marker a check, made from everything after it, tells the program's own names from
// documents that happen to begin with the marker; then a spread, made from the whole final
// name, keeps names that differ only in the characters replaced from sharing a temporary.
constexpr std::size_t tag_length = 4;
constexpr std::size_t replaced_characters = temporary_marker.size() + 2 * tag_length;
constexpr std::string_view tag_alphabet = "abcdefghijklmnopqrstuvwxyz234567";

// A file's temporary and a folder's staging name differ in their tags, so that neither is
// ever taken for the other.
enum class Made : char { file = 'f', folder = 'd' };

std::uint32_t code_unit(NativeChar c) {
    // Through unsigned first: where char is signed, byte 0xC3 would otherwise widen to 0xFFFFFFC3
    // and miss every range in next_character.
    return static_cast<std::make_unsigned_t<NativeChar>>(c);
}

// Where the character that begins at `at` ends.
std::size_t next_character(const NativeString& name, std::size_t at) {
    const std::uint32_t unit = code_unit(name[at]);
    ++at;
    if constexpr (sizeof(NativeChar) == 1) {
        // UTF-8: a lead byte takes as many continuation bytes as it announces.
        const std::size_t continuations = unit >= 0xF0 && unit <= 0xF7   ? 3
                                          : unit >= 0xE0 && unit <= 0xEF ? 2
                                          : unit >= 0xC0 && unit <= 0xDF ? 1
                                                                         : 0;
        // Stops at the name's end or at the first byte that is no continuation, so a cut-off
        // sequence counts as one shorter character.
        for (std::size_t taken = 0;
             taken < continuations && at < name.size() && (code_unit(name[at]) & 0xC0) == 0x80;
             ++taken) {
            ++at;
        }
    } else {
        // UTF-16: a high surrogate takes the low surrogate after it.
        if (unit >= 0xD800 && unit <= 0xDBFF && at < name.size()) {
            const std::uint32_t low = code_unit(name[at]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                ++at;
            }
        }
    }
    return at;
}

NativeChar ascii_lower(NativeChar c) {
    if (c >= NativeChar('A') && c <= NativeChar('Z')) {
        return static_cast<NativeChar>(c - NativeChar('A') + NativeChar('a'));
    }
    return c;
}

// The name's bytes in UTF-8, as both systems see a name on a share (a lone surrogate of
// Windows taken as its own code point), so that a tag made on one is known on the other.
std::string utf8_of(const NativeString& text) {
    if constexpr (sizeof(NativeChar) == 1) {
        return std::string(text.begin(), text.end());
    } else {
        std::string bytes;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = next_character(text, at);
            std::uint32_t point = code_unit(text[at]);
            if (end - at == 2) {
                point = 0x10000 + ((point - 0xD800) << 10) + (code_unit(text[at + 1]) - 0xDC00);
            }
            at = end;
            if (point < 0x80) {
                bytes += static_cast<char>(point);
            } else if (point < 0x800) {
                bytes += static_cast<char>(0xC0 | (point >> 6));
                bytes += static_cast<char>(0x80 | (point & 0x3F));
            } else if (point < 0x10000) {
                bytes += static_cast<char>(0xE0 | (point >> 12));
                bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (point & 0x3F));
            } else {
                bytes += static_cast<char>(0xF0 | (point >> 18));
                bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
                bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                bytes += static_cast<char>(0x80 | (point & 0x3F));
            }
        }
        return bytes;
    }
}

// A tag of `text` (FNV-1a over the kind and the text's UTF-8).
NativeString tag_for(Made kind, const NativeString& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    for (const char c : std::string_view("arvesto")) mix(static_cast<unsigned char>(c));
    mix(static_cast<unsigned char>(kind));
    for (const char c : utf8_of(text)) mix(static_cast<unsigned char>(c));
    NativeString tag;
    for (std::size_t i = 0; i < tag_length; ++i) {
        tag += NativeChar(tag_alphabet[hash % tag_alphabet.size()]);
        hash /= tag_alphabet.size();
    }
    return tag;
}

NativePath made_name(Made kind, const NativePath& final_name) {
    const NativeString& name = final_name.native();
    std::size_t rest = 0;
    for (std::size_t skipped = 0; skipped < replaced_characters && rest < name.size(); ++skipped) {
        rest = next_character(name, rest);
    }
    const NativeString checked = tag_for(kind, name) + name.substr(rest);
    return NativePath(NativeString(temporary_marker.begin(), temporary_marker.end()) +
                      tag_for(kind, checked) + checked);
}

bool is_made(Made kind, const NativePath& name) {
    const NativeString& text = name.native();
    if (text.size() < replaced_characters) {
        return false;
    }
    for (std::size_t i = 0; i < temporary_marker.size(); ++i) {
        if (ascii_lower(text[i]) != NativeChar(temporary_marker[i])) {
            return false;
        }
    }
    const NativeString tag = tag_for(kind, text.substr(temporary_marker.size() + tag_length));
    for (std::size_t i = 0; i < tag_length; ++i) {
        if (ascii_lower(text[temporary_marker.size() + i]) != tag[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

NativePath temporary_name_for(const NativePath& final_name) {
    return made_name(Made::file, final_name);
}

bool is_temporary_name(const NativePath& name) {
    return is_made(Made::file, name);
}

NativePath temporary_folder_for(const NativePath& final_name) {
    return made_name(Made::folder, final_name);
}

bool is_stale_temporary(const DirEntry& entry) {
    return (entry.type == EntryType::file && is_made(Made::file, entry.name)) ||
           (entry.type == EntryType::directory && is_made(Made::folder, entry.name));
}

void remove_stale_temporaries(const NativePath& folder, const std::vector<DirEntry>& listing) {
    for (const DirEntry& entry : listing) {
        if (!is_stale_temporary(entry)) {
            continue;
        }
        if (entry.type == EntryType::file) {
            std::error_code ignored;
            // A symbolic link to a regular file can be listed as a file too; remove deletes the
            // link and not its target.
            std::filesystem::remove(folder / entry.name, ignored);
        } else {
            remove_tree(folder / entry.name);
        }
    }
}

void remove_leftovers(const std::vector<NativePath>& folders) {
    // From back to front: with parents listed before their subfolders, each subfolder is gone
    // before its parent is tried, which can then be empty.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::vector<DirEntry> listing;
        FsError error;
        if (!list_directory(*folder, listing, error)) {
            continue;
        }
        remove_stale_temporaries(*folder, listing);
        // Removes only an empty folder (never a link's target).
        std::error_code ignored;
        std::filesystem::remove(*folder, ignored);
    }
}

void remove_tree(const NativePath& folder) {
    // Each folder is listed once and removed after what it held, deepest first: an entry that
    // vanishes meanwhile (removed by another) only makes one removal fail, so the walk ends
    // whatever happens under it. A stack of its own keeps deep trees off the thread's stack.
    struct Pending {
        NativePath folder;
        bool listed = false;
    };
    std::vector<Pending> pending{{folder, false}};
    while (!pending.empty()) {
        if (pending.back().listed) {
            std::error_code ignored;
            std::filesystem::remove(pending.back().folder, ignored);
            pending.pop_back();
            continue;
        }
        pending.back().listed = true;
        const NativePath current = pending.back().folder;
        std::vector<DirEntry> entries;
        FsError error;
        if (!list_directory(current, entries, error)) continue;
        for (const DirEntry& entry : entries) {
            if (entry.type == EntryType::directory) {
                pending.push_back({current / entry.name, false});
            } else {
                std::error_code ignored;
                std::filesystem::remove(current / entry.name, ignored);
            }
        }
    }
}

// The ownership moves of a staged file; discard() is each system's own.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : final_path_(std::move(other.final_path_)),
      temp_path_(std::move(other.temp_path_)),
      handle_(std::exchange(other.handle_, -1)),
      opened_(other.opened_) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        final_path_ = std::move(other.final_path_);
        temp_path_ = std::move(other.temp_path_);
        handle_ = std::exchange(other.handle_, -1);
        opened_ = other.opened_;
    }
    return *this;
}

StagedFile::~StagedFile() {
    discard();
}

bool changed_during_run(Clock::time_point changed, Clock::time_point settled_before) {
    // A share's server whose clock is a little ahead still counts.
    constexpr std::chrono::minutes CLOCK_SKEW{10};
    return settled_before != ANY_TIME && changed >= settled_before &&
           changed <= Clock::now() + CLOCK_SKEW;
}

}  // namespace arvesto::platform
