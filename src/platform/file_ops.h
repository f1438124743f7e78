#pragma once

// File-system operations of the module runs. The POSIX side (file_ops_posix.cpp) and the
// Win32 side (file_ops_win.cpp) use their system's API and the C++ standard library only;
// the temporary names and the removal of stale temporaries are portable
// (file_ops_common.cpp) and shared by both sides.
//
// No operation throws. Those that can fail answer false (or Publish::failed) and fill the
// FsError they are given; on success the FsError is left as it was.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace arvesto::platform {

using NativePath = std::filesystem::path;
using Clock = std::chrono::system_clock;

// No time before which a source must have settled: only a change during its read counts.
inline constexpr Clock::time_point ANY_TIME = Clock::time_point::max();

// A failed operation: the system's error code and message and the path concerned.
// `code` is errno on POSIX and the Win32 error code (GetLastError) on Windows; `message`
// is the system's text for it on one line, without a trailing full stop or line break.
// `path` is the path the user knows: the source or the final path of a copy, never the
// temporary name it is written under.
struct FsError {
    int code = 0;
    std::string message;  // UTF-8
    NativePath path;
};

// `symlink_to_directory` is a symbolic link (POSIX) or a reparse point (Windows: symbolic
// link or junction) that leads to a folder: walks list it but never enter it. A link to a
// file is a `file`; a dangling link, a device, a pipe or a socket is `other`.
enum class EntryType { file, directory, symlink_to_directory, other };

struct DirEntry {
    NativePath name;  // the bare name, as the system lists it
    EntryType type = EntryType::other;
};

// The entries of a folder in the order the system returns them ("." and ".." left out),
// never sorted. On failure `entries` is left empty and the error names the folder.
bool list_directory(const NativePath& folder, std::vector<DirEntry>& entries, FsError& error);
// Whether the error of a failed list_directory says that no folder is at the path (nothing
// is there, or a file is), so that asking is_directory would only say no once more.
bool no_folder_there(const FsError& error);
// Anything (file, folder, link, even a dangling one) at the path; links are not followed.
bool path_exists(const NativePath& path);
// What tells a file or a folder from every other one, also from one removed before it was made:
// the device, the inode and the birth time (POSIX), the volume's serial number and the file index
// (Windows). A rename within one volume keeps it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    // POSIX: nanoseconds since 1970, where the file system keeps it (else 0), since a removed
    // file's inode number goes to the next file made. Windows: 0, the file index holds a count
    // of its record's reuses.
    std::int64_t born = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of what has the name, links not followed; none when nothing has it, it cannot
// be looked at, or its file system gives none that a rename keeps (Windows: FAT, exFAT).
std::optional<FileIdentity> identity_at(const NativePath& path);
// A folder at the path, links followed. Call it qualified (platform::is_directory): argument-
// dependent lookup also finds std::filesystem::is_directory for a NativePath.
bool is_directory(const NativePath& path);
// Creates the folder with any missing parents, like `mkdir -p`; an existing folder (or a
// link to one) is fine. A file in the way fails with the path of that file (POSIX: ENOTDIR).
// The folder is made first and looked at only when that fails: a missing folder costs one
// call and an existing one two, so callers that expect one there list it first. `made`,
// when given, tells whether this call made the folder itself (then it was not there).
// `within`, when given, is a folder above it that is never made: when it is missing the call
// fails with its path (POSIX: ENOENT, or ENOTDIR for a file there), as for a folder someone
// renamed or removed meanwhile.
bool create_directories(const NativePath& folder, FsError& error, bool* made = nullptr,
                        const NativePath* within = nullptr);

// The whole content of a file of at most `limit` bytes, read through one handle without
// asking for more than its size. None when it cannot be opened or read, or is larger.
std::optional<std::vector<char>> read_small_file(const NativePath& path, std::size_t limit);

// Appends `size` bytes at the end of the file, creating the file (never its folder), as one
// write where the system takes it whole, so that a reader sees whole entries. A part written
// (a full disk) is cut off again, so the next entry does not join it on one line. Opened and
// closed again for this one call: no handle is kept between calls.
bool append_whole(const NativePath& path, const char* data, std::size_t size);

// Makes what was written to the file durable (its data, not its folder's entry); false with the
// error when it cannot be opened or flushed.
bool flush_file(const NativePath& path, FsError& error);

// What rotate_file did.
enum class Rotation {
    not_due,     // the file holds fewer bytes than the limit, or is not there
    done,        // the file has the rotated name; the next entry makes a new one at the path
    name_taken,  // something already has the rotated name: nothing was renamed
    failed,      // the file could not be looked at or renamed now (Windows: another reader)
};

// Gives the file at `path` the name `rotated` (in the same folder) when it holds `limit` bytes
// or more, never replacing anything. Its size is read and the rename made on one handle that
// another rotation of the same file waits for (POSIX: flock) or is refused (Windows: no
// delete sharing), so two processes that find the file due at once rotate it once: the second
// then sees a new file at the path. A writer that opened the file before the rename writes its
// entry, whole, into the renamed file; append_whole opens it so that the rename is allowed.
Rotation rotate_file(const NativePath& path, std::uint64_t limit, const NativePath& rotated);

enum class Publish {
    done,        // the file has its final name
    name_taken,  // something already had the final name: it was kept, the temporary removed
    failed,      // nothing has the final name and the temporary is removed; see the FsError
};

// A file for keeps, written under a temporary name beside its final path and given the final
// name only when complete, never replacing anything. Until published, destruction removes it.
//
// open: creates the temporary (temporary_name_for of the final name, in the final path's
//   folder) exclusively, never through an existing file. When a file of that name is already
//   there (a temporary left by an earlier crash), it is removed and the creation tried once
//   more. A final name that is itself a temporary name is refused (EINVAL).
// write: appends all `size` bytes, or fails.
// publish: applies the source's modification and access times when `times_from` is given
//   (on Windows also its creation time), flushes data and times to disk, closes the file and
//   renames it to the final name without replacing anything (POSIX: renameat2 with
//   RENAME_NOREPLACE, or link and unlink where the file system has no such rename; Windows:
//   MoveFileExW without MOVEFILE_REPLACE_EXISTING). It never falls back to a replacing rename.
//   If the final name appeared meanwhile, the existing file wins: name_taken. If another
//   writer took the temporary for a stale one and put its own file there, publish fails
//   (POSIX: EBUSY) and leaves that file alone. The folder itself is not flushed after the
//   rename: a power loss may undo the rename, never expose incomplete data under the final
//   name, and the next run copies the file again. After publish (whatever its outcome) the
//   object is empty.
// discard: closes and removes the temporary; the object is empty afterwards.
//
// Failures of open and write leave the object as it was before the call (open: empty), so
// the caller discards it or lets it go out of scope.
class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    ~StagedFile();

    bool open(const NativePath& final_path, FsError& error);
    bool write(const void* data, std::size_t size, FsError& error);
    // Flushes the data to disk, applies the source's times (when given) and renames into place.
    Publish publish(const NativePath* times_from, FsError& error);
    // Flushes the data to disk and renames the file over whatever has the final name: for a
    // file that the program rewrites whole (the settings), never for a document. On failure
    // the old file is untouched and the temporary removed. The object is empty afterwards.
    bool publish_replacing(FsError& error);
    void discard();

private:
    // The copy hands the open file to the kernel's copy routine; a group takes it over.
    friend bool stage_copy(const NativePath& source, const NativePath& final_path,
                           StagedFile& target, FsError& error, Clock::time_point settled_before);
    friend class StagedGroup;

    NativePath final_path_;
    NativePath temp_path_;
    std::intptr_t handle_ = -1;  // POSIX: the file descriptor; Windows: the HANDLE; -1 when none
    std::uint64_t opened_ = 0;   // POSIX: next_opening() at its creation, for a group's flush
};

// A document read while its writer may still be at work: a tax tool or a download writes it in
// steps, an editor rewrites it in place. What is read is given out (copied, unpacked) only
// when the source did not change while it was read; otherwise the next cycle tries again.
//
// A source file held open for reading. On Windows it is opened so that no writer may hold it
// meanwhile: a writer that holds it makes the open fail, and none can open it for writing while
// it is held (others may still read it, rename it or remove it).
class HeldSource {
public:
    HeldSource() = default;
    HeldSource(const HeldSource&) = delete;
    HeldSource& operator=(const HeldSource&) = delete;
    ~HeldSource();

    // Opens the file and notes its size, times and identity. Fails in flux (source_in_flux)
    // when a writer holds it (Windows), or when it was changed at or after `settled_before`
    // (and not far in the future, where a clock that is wrong puts it): written while the run
    // goes on, it may well be written further. Other failures name the path.
    bool open(const NativePath& path, Clock::time_point settled_before, FsError& error);
    // Whether the file held is still as it was when opened (size, modification and change
    // times); fails in flux otherwise. What was read through handle() is then one version.
    bool unchanged(FsError& error) const;
    // The same, and the path still leads to the file held: for a reader that opened the path
    // on its own meanwhile.
    bool unchanged_at_path(FsError& error) const;

    // POSIX: the file descriptor; Windows: the HANDLE.
    std::intptr_t handle() const { return handle_; }

    // What identifies the file's content when opened. Times are the system's own counts:
    // nanoseconds since 1970 on POSIX, 100-nanosecond ticks since 1601 on Windows.
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t created = 0;  // Windows only
        std::int64_t accessed = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        std::uint64_t volume = 0;  // the device or the volume's serial number
        std::uint64_t file = 0;    // the inode or the file index
        // Whether `other` is of the same file with the same content as far as its stamp
        // tells: reading moves the access time, nothing else.
        bool same_version(const Stamp& other) const {
            return size == other.size && modified == other.modified && changed == other.changed &&
                   volume == other.volume && file == other.file;
        }
    };
    const Stamp& noted() const { return stamp; }

private:
    void close();

    NativePath path;
    std::intptr_t handle_ = -1;
    Stamp stamp;
};

// Whether a failure says that the source was being written: it changed while it was read or
// during the run, or (Windows) a writer holds it or a part of it locked. Nothing was given out;
// the next cycle tries again.
bool source_in_flux(const FsError& error);
// Whether a source last changed at `changed` is being written for a run that began at
// `settled_before`: changed at or after it, unless so far ahead of this computer's clock (a
// share's server with a wrong clock) that the time says nothing. Never for ANY_TIME.
bool changed_during_run(Clock::time_point changed, Clock::time_point settled_before);

// Copies a file with its time stamps through a StagedFile. The times are taken before the
// source is read, since reading may move its access time. A source that cannot be read fails
// with the source path, a destination that cannot be written with the final path.
Publish copy_file_staged(const NativePath& source, const NativePath& final_path, FsError& error);
// The same copy, left unpublished in `target` (opened here for `final_path`) with its content
// and times complete, for the caller to publish alone or in a StagedGroup. The source is read
// through a HeldSource: one being written (changed at or after `settled_before`, changed while
// read, or held by a writer) fails in flux (source_in_flux). On failure `target` is empty and
// no temporary is left.
bool stage_copy(const NativePath& source, const NativePath& final_path, StagedFile& target,
                FsError& error, Clock::time_point settled_before = ANY_TIME);

// The outcome of one file of a StagedGroup, as StagedFile::publish would answer it.
struct GroupPublish {
    Publish outcome = Publish::failed;
    FsError error;
};

// Staged files made durable together and then given their final names one by one, in the
// order they were added, each as StagedFile::publish does (never replacing anything; a name
// that appeared meanwhile wins).
//
// POSIX: each file is closed when added, and a flush of every file system the group writes to
// (syncfs) makes them all durable before the first rename: one journal commit and one cache
// flush, where a flush per file costs one of each. The flush is shared (GroupCommit): one that
// begins after the group's files were written serves every group written by then, in this
// process, on that file system. It fails the whole group when it reports a write error, since
// it cannot tell whose data it lost.
// Windows: the files stay open and each is flushed on its own when the group is published
// (FlushFileBuffers); the group's bound keeps the open handles few.
//
// Until published the files exist only under their temporary names, so a crash leaves
// nothing incomplete under a final name (the next listing removes the temporaries).
// Destruction removes the temporaries of a group never published.
class StagedGroup {
public:
    StagedGroup();
    StagedGroup(const StagedGroup&) = delete;
    StagedGroup& operator=(const StagedGroup&) = delete;
    StagedGroup(StagedGroup&& other) noexcept;
    StagedGroup& operator=(StagedGroup&& other) noexcept;
    ~StagedGroup();

    // Takes over a file written completely (content and times); `file` is empty afterwards.
    // On failure the file's temporary is removed and the error names its final path.
    // `identity`, when given, gets the temporary's, which the file keeps under its final name
    // (none where the file system gives no such identity, as identity_at).
    bool add(StagedFile&& file, FsError& error, std::optional<FileIdentity>* identity = nullptr);
    std::size_t size() const;
    // Whether the group holds as many files or bytes as it should before it is published.
    bool full() const;
    // Makes the file at `path` durable with the group's flush as well, before the first rename:
    // a record that must be on disk before the files have their names. POSIX: its file system
    // joins the group's (no further flush when it is one of them); Windows: it is flushed when
    // the group is published. When that flush fails, no file of the group gets its name.
    // Before begin_publish.
    bool flush_also(const NativePath& path, FsError& error);
    // Starts the flush in the background (POSIX), so that the next group can be written
    // meanwhile; publish waits for it. No more files may be added afterwards.
    void begin_publish();
    // Flushes (or waits for the flush begun), then renames in order; one outcome per file, in
    // the order added. The group is empty afterwards.
    std::vector<GroupPublish> publish();

private:
    struct State;  // each system's own
    std::unique_ptr<State> state_;
};

// The temporary name used beside `final_name`: the marker ".~arv", a check of four letters
// and digits made from what follows it, a spread of four made from the whole final name, and
// the final name's characters from the fourteenth on. So it is as long as the final name when
// that has more than thirteen characters (shorter when some of its first thirteen take several
// units), else the marker and the tags alone. Characters are code points (POSIX: UTF-8
// sequences, a stray byte counting as one; Windows: UTF-16 units, a surrogate pair counting as
// one), so in the system's own units the temporary is never longer than a final name of
// thirteen characters or more. The check is what makes the name the program's own: a document
// whose name merely begins with the marker is no temporary.
NativePath temporary_name_for(const NativePath& final_name);
// A name that temporary_name_for makes (the marker in any ASCII letter case, as Windows
// compares names, and its tag): the module runs never take such a name for a document.
bool is_temporary_name(const NativePath& name);
// The staging folder beside a folder that appears whole or not at all (an archive's target):
// made as temporary_name_for makes a file's temporary, with a tag of its own, so that it fits
// wherever the target's name fits and is never a file's temporary.
NativePath temporary_folder_for(const NativePath& final_name);
// A file named as temporary_name_for names or a folder named as temporary_folder_for names:
// what remove_stale_temporaries removes. Any other name is a document.
bool is_stale_temporary(const DirEntry& entry);
// Removes the entries of `listing` (taken of `folder`) that are stale temporaries
// (is_stale_temporary): the leftovers of a copy or an unpacking that a
// crash cut short. A folder goes with everything in it (links not followed); other folders
// are left alone; errors are ignored.
void remove_stale_temporaries(const NativePath& folder, const std::vector<DirEntry>& listing);
// Removes, deepest folder first, the stale temporaries of each of `folders` (as
// remove_stale_temporaries) and then the folder itself if nothing else is left in it; each
// folder must come after its parent. Files of other names are never touched; errors are ignored.
void remove_leftovers(const std::vector<NativePath>& folders);
// Removes a folder with everything in it, links not followed; errors are ignored. Each folder
// is listed once, so it ends also when entries vanish under it meanwhile.
void remove_tree(const NativePath& folder);

// Makes what was written and renamed under `folder` durable: on POSIX every file system's
// pending writes are flushed with syncfs, shared with the groups' flushes (one call serves
// many folders of the file system);
// on Windows nothing is left to do, since staged files are flushed when published and every
// rename is written through.
bool flush_renames(const NativePath& folder, FsError& error);
// Gives the folder `staging`, complete (and flushed, flush_renames), the name `final_path`
// without replacing anything but an empty folder. name_taken when a file or a folder that
// holds anything has the name (`staging` is then left for the caller to remove); failed with
// the error otherwise.
Publish publish_folder(const NativePath& staging, const NativePath& final_path, FsError& error);

}  // namespace arvesto::platform
