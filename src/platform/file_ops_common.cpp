/*
 * Derives the names under which files and folders are staged, recognizes those names again and
 * deletes what was left under them. The marker prefix ties these together: both naming functions
 * put it in front, and is_temporary_name looks for it. Cleanup runs from remove_leftovers through
 * a folder's listing to is_stale_temporary, which decides by name and type alone. Cleanup
 * therefore has to come before staging begins in a folder, as a file still being written there
 * would match too. The moves of StagedFile hand over the open handle, where -1 means that nothing
 * is owned.
 */
#include "platform/file_ops.h"

#include <cstdint>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace arvesto::platform {

namespace {

using NativeChar = NativePath::value_type;
using NativeString = NativePath::string_type;

constexpr std::string_view temporary_marker = ".~arv";
constexpr std::size_t replaced_characters = 5;  // the marker's length

NativeString marker_string() {
    return NativeString(temporary_marker.begin(), temporary_marker.end());
}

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

}  // namespace

// Puts the marker in place of the first five characters: "report.txt" becomes ".~arvt.txt". Whole
// characters are skipped, so the rest never starts inside one. A name of five or more characters
// gets no longer and stays within a length limit it already met; a shorter one becomes the bare
// marker.
NativePath temporary_name_for(const NativePath& final_name) {
    const NativeString& name = final_name.native();
    std::size_t rest = 0;
    for (std::size_t skipped = 0; skipped < replaced_characters && rest < name.size(); ++skipped) {
        rest = next_character(name, rest);
    }
    return NativePath(marker_string() + name.substr(rest));
}

bool is_temporary_name(const NativePath& name) {
    const NativeString& text = name.native();
    if (text.size() < temporary_marker.size()) {
        return false;
    }
    for (std::size_t i = 0; i < temporary_marker.size(); ++i) {
        if (ascii_lower(text[i]) != NativeChar(temporary_marker[i])) {
            return false;
        }
    }
    return true;
}

constexpr NativeChar staging_mark = NativeChar('~');

// Keeps the whole name, unlike temporary_name_for: "photos" becomes ".~arv~photos", six units
// longer. The mark after the marker is what is_stale_temporary asks of a folder.
NativePath temporary_folder_for(const NativePath& final_name) {
    return NativePath(marker_string() + staging_mark + final_name.native());
}

bool is_stale_temporary(const DirEntry& entry) {
    if (!is_temporary_name(entry.name)) {
        return false;
    }
    // Only a staging folder: any other folder of a temporary name is not ours.
    return entry.type == EntryType::file ||
           (entry.type == EntryType::directory &&
            entry.name.native().size() > temporary_marker.size() &&
            entry.name.native()[temporary_marker.size()] == staging_mark);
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
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The ownership moves of a staged file; discard() is each system's own.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : final_path_(std::move(other.final_path_)),
      temp_path_(std::move(other.temp_path_)),
      handle_(std::exchange(other.handle_, -1)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        // Gives up the file held so far, while its handle and path are still known. On
        // self-assignment this would destroy the very file to keep, hence the check.
        discard();
        final_path_ = std::move(other.final_path_);
        temp_path_ = std::move(other.temp_path_);
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

StagedFile::~StagedFile() {
    discard();
}

}  // namespace arvesto::platform
