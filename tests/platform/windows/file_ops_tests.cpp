#include "fixture.h"
#include "platform/file_ops.h"
#include "runner.h"

#include <algorithm>
#include <chrono>

using namespace arvesto::platform;
using namespace arvesto::wintest;

namespace {

// Keeps the order of the entries, since the listing test compares order as well as names.
std::vector<std::wstring> names_of(const std::vector<DirEntry>& entries) {
    std::vector<std::wstring> names;
    for (const DirEntry& entry : entries) names.push_back(entry.name.native());
    return names;
}

// Turns a list into one string, so {a, b} becomes "a | b" and a failed check can show both lists
// whole. Windows names cannot contain "|", so different lists do not run together; an empty list
// gives an empty string.
std::string joined(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (const std::wstring& name : names) text += (text.empty() ? L"" : L" | ") + name;
    return utf8(text);
}

// The match is exact, letter case included. The pointer refers into the given vector and is valid
// only while that vector is unchanged; an absent name gives null.
const DirEntry* find_entry(const std::vector<DirEntry>& entries, const std::wstring& name) {
    for (const DirEntry& entry : entries) {
        if (entry.name.native() == name) return &entry;
    }
    return nullptr;
}

// A failure as the contract has it: the system's code, its message on one line without the
// trailing full stop, and the path the caller knows.
void check_error(const FsError& error, DWORD code, const Path& path) {
    CHECK_EQ(error.code, static_cast<int>(code));
    CHECK_EQ(error.path, path);
    CHECK(!error.message.empty());
    CHECK(error.message.find_first_of("\r\n") == std::string::npos);
    // Calling back() on an empty string is undefined, so emptiness is tested first, although the
    // check above already reports it.
    CHECK(error.message.empty() || error.message.back() != '.');
}

// Since i * 7 alone repeats every 256 bytes, i / 251 shifts the pattern: byte 0 is 0, while byte
// 256 is 1792 + 1, which leaves 1. A block copied twice or out of place therefore shows up in the
// comparison.
std::string content_of_size(std::size_t size) {
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return content;
}

}  // namespace

// Names whose order by code unit and by letter case ignored differ; the listing keeps the
// system's order and sorts nothing.
WIN_TEST(listing_keeps_system_order_and_types) {
    const TempFolder temp;
    for (const wchar_t* name :
         {L"b.pdf", L"_x.pdf", L"A.pdf", L"\u0218tampila.pdf", L"a9", L"a10"}) {
        REQUIRE(write_file(temp / name, "x"));
    }
    REQUIRE(make_folder(temp / L"Ie\u0219iri"));
    // The entry put in beforehand must be gone afterwards: a listing replaces the vector's content
    // and does not append to it.
    std::vector<DirEntry> entries{DirEntry{L"stale", EntryType::other}};
    FsError error;
    REQUIRE(list_directory(temp.path(), entries, error));
    // The expected order is asked of the system at run time, because it depends on the file system
    // beneath the temporary folder.
    const std::vector<std::wstring> expected = system_listing(temp.path());
    CHECK_EQ(joined(names_of(entries)), joined(expected));
    // Six files and one folder; the count also shows that "." and ".." are left out.
    CHECK_EQ(entries.size(), std::size_t{7});
    for (const DirEntry& entry : entries) {
        const bool folder = entry.name.native() == L"Ie\u0219iri";
        CHECK_EQ(entry.type, folder ? EntryType::directory : EntryType::file);
    }
}

WIN_TEST(listing_failures_name_the_folder) {
    const TempFolder temp;
    REQUIRE(write_file(temp / L"document.pdf", "x"));
    struct Case {
        Path folder;
        DWORD code;
    };
    const Case cases[] = {
        {temp / L"lipsa", ERROR_PATH_NOT_FOUND},
        {temp / L"lipsa" / L"adanc", ERROR_PATH_NOT_FOUND},
        {Path(), ERROR_PATH_NOT_FOUND},  // never the current folder
    };
    for (const Case& c : cases) {
        // A failed listing must empty the vector too, so a caller that overlooks the result does
        // not act on old entries.
        std::vector<DirEntry> entries{DirEntry{L"stale", EntryType::other}};
        FsError error;
        CHECK(!list_directory(c.folder, entries, error));
        CHECK(entries.empty());
        check_error(error, c.code, c.folder);
    }
    // A file is no folder to list; the code differs between systems.
    std::vector<DirEntry> entries;
    // This case checks just the result and the path, because no single code can be expected here.
    FsError error;
    CHECK(!list_directory(temp / L"document.pdf", entries, error));
    CHECK_EQ(error.path, temp / L"document.pdf");
}

WIN_TEST(presence_and_folder_tests) {
    const TempFolder temp;
    REQUIRE(write_file(temp / L"Raport.PDF", "x"));
    REQUIRE(make_folder(temp / L"Ie\u0219iri"));
    CHECK(path_exists(temp / L"Raport.PDF"));
    CHECK(path_exists(temp / L"raport.pdf"));  // names compare without regard to letter case
    CHECK(!path_exists(temp / L"lipsa.pdf"));
    CHECK(!path_exists(Path()));
    CHECK(arvesto::platform::is_directory(temp / L"IE\u0218IRI"));
    CHECK(!arvesto::platform::is_directory(temp / L"Raport.PDF"));
    CHECK(!arvesto::platform::is_directory(temp / L"lipsa"));
}

WIN_TEST(create_directories_makes_parents_and_refuses_a_file_in_the_way) {
    const TempFolder temp;
    FsError error;
    // Both kinds of separator are mixed on purpose, and none of the four folders exists yet, so
    // the missing parents have to be made on the way.
    const Path deep = temp / L"03. Contabilitate/03. Acte primare\\2025\\1 - IANUARIE";
    CHECK(create_directories(deep, error));
    CHECK(arvesto::platform::is_directory(
        temp / L"03. Contabilitate\\03. Acte primare\\2025\\1 - IANUARIE"));
    CHECK(create_directories(deep, error));  // already there

    REQUIRE(write_file(temp / L"ocupat", "x"));
    // Cleared so that the checks below see what this call reports and not what an earlier one left
    // behind.
    error = FsError{};
    CHECK(!create_directories(temp / L"ocupat", error));
    check_error(error, ERROR_ALREADY_EXISTS, temp / L"ocupat");
    error = FsError{};
    CHECK(!create_directories(temp / L"ocupat" / L"sub", error));
    // The error names the file that blocks the way, not the deeper folder that was asked for.
    check_error(error, ERROR_ALREADY_EXISTS, temp / L"ocupat");
}

WIN_TEST(staged_file_appears_only_when_published) {
    const TempFolder temp;
    const Path final_path = temp / L"factur\u0103 1234.pdf";
    StagedFile staged;
    FsError error;
    REQUIRE(staged.open(final_path, error));
    REQUIRE(staged.write("con", 3, error));
    // The second write continues after the first: "con" and "tinut" make the "continut" read back
    // at the end.
    REQUIRE(staged.write("tinut", 5, error));
    const std::vector<std::wstring> before = system_listing(temp.path());
    REQUIRE(before.size() == 1);
    CHECK(is_temporary_name(before[0]));
    // A temporary name no longer than the final one means that a final path within a length limit
    // does not fail because of its temporary.
    CHECK(before[0].size() <= final_path.filename().native().size());
    CHECK(!path_exists(final_path));

    // A null source means that no times are taken over from another file.
    CHECK_EQ(staged.publish(nullptr, error), Publish::done);
    CHECK_EQ(joined(system_listing(temp.path())), joined({final_path.filename().native()}));
    // A missing file reads as an empty string here, so it fails the comparison instead of being
    // dereferenced.
    CHECK_EQ(read_file(final_path).value_or(""), std::string("continut"));
}

// A group's file keeps its temporary's identity under its final name; a file that had the name
// first is another.
WIN_TEST(group_files_keep_their_identity_when_published) {
    const TempFolder temp;
    FsError error;
    StagedGroup group;
    std::optional<FileIdentity> identities[2];
    const Path names[2] = {temp / L"D112_07.pdf", temp / L"R_D112.pdf"};
    for (int i = 0; i < 2; ++i) {
        StagedFile staged;
        REQUIRE(staged.open(names[i], error));
        REQUIRE(staged.write("pdf", 3, error));
        REQUIRE(group.add(std::move(staged), error, &identities[i]));
    }
    REQUIRE(write_file(names[1], "there first"));
    const std::vector<GroupPublish> outcomes = group.publish();
    REQUIRE(outcomes.size() == 2);
    CHECK_EQ(outcomes[0].outcome, Publish::done);
    CHECK_EQ(outcomes[1].outcome, Publish::name_taken);
    CHECK(identity_at(names[0]) == identities[0]);
    CHECK(identity_at(names[1]).has_value());
    CHECK(identity_at(names[1]) != identities[1]);
    CHECK(!identity_at(temp / L"lipsa.pdf").has_value());
}

WIN_TEST(staged_file_left_unpublished_leaves_nothing) {
    const TempFolder temp;
    FsError error;
    {
        // The inner scope ends without publish or discard, so the destructor has to remove the
        // temporary.
        StagedFile staged;
        REQUIRE(staged.open(temp / L"declaratie.pdf", error));
        REQUIRE(staged.write("x", 1, error));
    }
    CHECK(system_listing(temp.path()).empty());

    StagedFile first;
    REQUIRE(first.open(temp / L"declaratie.pdf", error));
    // The move hands the open temporary over to second, whose discard must remove it at once: the
    // folder is checked while both objects still exist.
    StagedFile second = std::move(first);
    second.discard();
    CHECK(system_listing(temp.path()).empty());
}

// A temporary left by a crash is replaced; a missing folder or a temporary name as final
// name fails with the final path.
WIN_TEST(staged_file_open_takes_over_a_stale_temporary) {
    const TempFolder temp;
    const Path final_path = temp / L"recipisa.pdf";
    REQUIRE(write_file(temp / temporary_name_for(final_path.filename()), "partial"));
    StagedFile staged;
    FsError error;
    REQUIRE(staged.open(final_path, error));
    REQUIRE(staged.write("intreg", 6, error));
    CHECK_EQ(staged.publish(nullptr, error), Publish::done);
    CHECK_EQ(joined(system_listing(temp.path())), joined({L"recipisa.pdf"}));
    CHECK_EQ(read_file(final_path).value_or(""), std::string("intreg"));

    struct Case {
        Path final_path;
        DWORD code;
    };
    const Case refused[] = {
        {temp / L"lipsa" / L"x.pdf", ERROR_PATH_NOT_FOUND},
        // A temporary name would be its own temporary, in any letter case of the marker.
        {temp / temporary_name_for(L"Declaratie_D112.pdf"), ERROR_INVALID_NAME},
        {temp / (L".~ARV" + temporary_name_for(L"Declaratie_D112.pdf").native().substr(5)),
         ERROR_INVALID_NAME},
    };
    for (const Case& c : refused) {
        StagedFile nowhere;
        error = FsError{};
        CHECK(!nowhere.open(c.final_path, error));
        check_error(error, c.code, c.final_path);
    }
    CHECK_EQ(joined(system_listing(temp.path())), joined({L"recipisa.pdf"}));
}

// The system refuses to replace even when only the letter case differs: the file already
// there stays as it was and the temporary goes.
WIN_TEST(publish_refuses_a_name_taken_in_another_case) {
    const TempFolder temp;
    REQUIRE(write_file(temp / L"Raport.PDF", "vechi"));
    StagedFile staged;
    FsError error;
    REQUIRE(staged.open(temp / L"raport.pdf", error));
    REQUIRE(staged.write("nou", 3, error));
    // A taken name has a result of its own, apart from failed, so a caller can tell the collision
    // from a real error. The object is still in scope below, so publish itself must have removed
    // the temporary.
    CHECK_EQ(staged.publish(nullptr, error), Publish::name_taken);
    CHECK_EQ(joined(system_listing(temp.path())), joined({L"Raport.PDF"}));
    CHECK_EQ(read_file(temp / L"Raport.PDF").value_or(""), std::string("vechi"));

    REQUIRE(write_file(temp / L"Sursa.pdf", "sursa"));
    // The staged copy must keep the same rule; its source stays where it was.
    CHECK_EQ(copy_file_staged(temp / L"Sursa.pdf", temp / L"RAPORT.pdf", error),
             Publish::name_taken);
    CHECK_EQ(joined(system_listing(temp.path())), joined({L"Raport.PDF", L"Sursa.pdf"}));
    CHECK_EQ(read_file(temp / L"Raport.PDF").value_or(""), std::string("vechi"));
}

// The access time is older than a day, so reading the source moves it on most file systems:
// the copy must carry the time the source had before it was read.
WIN_TEST(copy_keeps_content_and_times) {
    const TempFolder temp;
    REQUIRE(make_folder(temp / L"Ie\u0219iri"));
    const Path source = temp / L"\u0218tampil\u0103 factur\u0103.pdf";
    // That is 614417 bytes, not a multiple of 1024, so the last block is a partial one.
    const std::string content = content_of_size(600 * 1024 + 17);  // several read blocks
    REQUIRE(write_file(source, content));
    // Three different years, so times put in the wrong field do not go unnoticed.
    const FileTimes times{filetime_of(2019, 1, 2, 3, 4, 5), filetime_of(2021, 3, 4, 5, 6, 7),
                          filetime_of(2020, 5, 6, 7, 8, 9)};
    REQUIRE(set_file_times(source, times));
    // Read back because a file system need not store what was set; the creation time is compared
    // later only if it survived here.
    const std::optional<FileTimes> stored = file_times(source);
    REQUIRE(stored.has_value());
    const bool keeps_creation = ticks(stored->creation) == ticks(times.creation);

    const Path copy = temp / L"Ie\u0219iri" / source.filename();
    FsError error;
    REQUIRE(copy_file_staged(source, copy, error) == Publish::done);
    const std::optional<FileTimes> copied = file_times(copy);  // before reading it moves them
    REQUIRE(copied.has_value());
    CHECK_EQ(ticks(copied->write), ticks(times.write));
    CHECK_EQ(ticks(copied->access), ticks(times.access));
    if (keeps_creation) {
        CHECK_EQ(ticks(copied->creation), ticks(times.creation));
    } else {
        note(
            "this file system keeps no creation time of its own (Wine shows the modification "
            "time): not checked");
    }
    // Comes after the time checks, because reading the copy may itself move its access time.
    CHECK(read_file(copy) == content);
    CHECK_EQ(joined(system_listing(temp / L"Ie\u0219iri")), joined({source.filename().native()}));
}

WIN_TEST(publish_applies_times_of_the_given_source) {
    const TempFolder temp;
    REQUIRE(write_file(temp / L"sursa.pdf", "x"));
    const FileTimes times{filetime_of(2018, 2, 3, 4, 5, 6), filetime_of(2022, 6, 7, 8, 9, 10),
                          filetime_of(2017, 8, 9, 10, 11, 12)};
    REQUIRE(set_file_times(temp / L"sursa.pdf", times));
    StagedFile staged;
    FsError error;
    REQUIRE(staged.open(temp / L"extras.pdf", error));
    REQUIRE(staged.write("y", 1, error));
    const Path source = temp / L"sursa.pdf";
    REQUIRE(staged.publish(&source, error) == Publish::done);
    const std::optional<FileTimes> published = file_times(temp / L"extras.pdf");
    REQUIRE(published.has_value());
    CHECK_EQ(ticks(published->write), ticks(times.write));
    CHECK_EQ(ticks(published->access), ticks(times.access));

    // Times from a source that is gone: nothing is published and the error names the source.
    REQUIRE(staged.open(temp / L"altul.pdf", error));
    const Path gone = temp / L"disparut.pdf";
    CHECK_EQ(staged.publish(&gone, error), Publish::failed);
    check_error(error, ERROR_FILE_NOT_FOUND, gone);
    // Neither "altul.pdf" nor its temporary is left, although its open had succeeded.
    CHECK_EQ(joined(system_listing(temp.path())), joined({L"extras.pdf", L"sursa.pdf"}));
}

// A document still held by its writer waits: the copy fails in flux and leaves nothing, as does
// one changed since the run began; once written and closed, it is copied.
WIN_TEST(copy_waits_for_a_document_being_written) {
    const TempFolder temp;
    REQUIRE(make_folder(temp / L"dest"));
    const Path source = temp / L"in lucru.pdf";
    REQUIRE(write_file(source, "prima parte"));
    const HANDLE writer = CreateFileW(source.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(writer != INVALID_HANDLE_VALUE);
    StagedFile staged;
    FsError error;
    CHECK(!stage_copy(source, temp / L"dest" / source.filename(), staged, error));
    CHECK(source_in_flux(error));
    CHECK_EQ(error.path, source);
    CloseHandle(writer);
    CHECK(system_listing(temp / L"dest").empty());

    const auto began = std::chrono::system_clock::now() - std::chrono::seconds(5);
    CHECK(!stage_copy(source, temp / L"dest" / source.filename(), staged, error, began));
    CHECK(source_in_flux(error));
    CHECK(system_listing(temp / L"dest").empty());

    error = FsError{};
    REQUIRE(stage_copy(source, temp / L"dest" / source.filename(), staged, error));
    CHECK_EQ(staged.publish(nullptr, error), Publish::done);
    CHECK_EQ(read_file(temp / L"dest" / source.filename()).value_or(""),
             std::string("prima parte"));
}

WIN_TEST(copy_failures_name_the_side_that_failed) {
    const TempFolder temp;
    REQUIRE(make_folder(temp / L"dest"));
    FsError error;
    CHECK_EQ(copy_file_staged(temp / L"lipsa.pdf", temp / L"dest" / L"lipsa.pdf", error),
             Publish::failed);
    check_error(error, ERROR_FILE_NOT_FOUND, temp / L"lipsa.pdf");
    // A missing source leaves no temporary in the destination folder.
    CHECK(system_listing(temp / L"dest").empty());

    REQUIRE(write_file(temp / L"sursa.pdf", "x"));
    error = FsError{};
    const Path nowhere = temp / L"nu exista" / L"sursa.pdf";
    CHECK_EQ(copy_file_staged(temp / L"sursa.pdf", nowhere, error), Publish::failed);
    // Here the source is readable, so the error has to carry the destination path.
    check_error(error, ERROR_PATH_NOT_FOUND, nowhere);
}

// Past MAX_PATH, given with forward slashes and a "." folder: the long form, which the system
// takes literally, is built from the full path, so folders, the copy, its publication and
// the listing all work.
WIN_TEST(long_destination_paths_are_copied_and_published) {
    const TempFolder temp;
    std::wstring folder_text = temp.path().native();
    // Six folders, "a" to "f", of 50 characters each plus a separator add 306 characters, more
    // than MAX_PATH (260) by themselves, while each single name stays well within the usual limit
    // of 255.
    for (wchar_t letter = L'a'; letter < L'g'; ++letter)
        folder_text += L"/" + std::wstring(48, letter) + L" \u0219";
    // Taken before "/." is inserted, so this is the plain spelling of the same folder, used below
    // to find the results independently.
    const Path clean_folder = Path(folder_text).make_preferred();
    folder_text.insert(temp.path().native().size(), L"/.");
    const Path folder(folder_text);
    REQUIRE(clean_folder.native().size() > MAX_PATH);
    FsError error;
    REQUIRE(create_directories(folder, error));
    CHECK(arvesto::platform::is_directory(folder));

    REQUIRE(write_file(temp / L"sursa.pdf", "continut"));
    const Path final_path =
        folder / L"03. Contabilitate - declaratie lunara D300 rectificativa.pdf";
    REQUIRE(final_path.native().size() > MAX_PATH + 60);
    CHECK_EQ(copy_file_staged(temp / L"sursa.pdf", final_path, error), Publish::done);
    CHECK(path_exists(final_path));
    const Path stored = clean_folder / final_path.filename();
    // Reading through the plain path shows that the file landed in the intended folder and that no
    // "." became part of its location.
    CHECK_EQ(read_file(stored).value_or(""), std::string("continut"));

    std::vector<DirEntry> entries;
    REQUIRE(list_directory(folder, entries, error));
    CHECK_EQ(joined(names_of(entries)),
             joined({L"03. Contabilitate - declaratie lunara D300 rectificativa.pdf"}));
    // The refusal to replace holds for long paths too, and the count below shows that the refused
    // copy left no temporary.
    CHECK_EQ(copy_file_staged(temp / L"sursa.pdf", final_path, error), Publish::name_taken);
    CHECK_EQ(system_listing(clean_folder).size(), std::size_t{1});
}

// A junction (or, under Wine, which cannot make one, the Unix symbolic link that the test
// script prepares) is listed as a link to a folder, never as a folder to walk into.
WIN_TEST(directory_links_are_listed_as_links) {
    const TempFolder temp;
    Path folder = temp.path();
    // The conditions run in order and stop at the first failure, so a junction is tried only once
    // its target folder and the file inside exist.
    if (make_folder(temp / L"tinta") && write_file(temp / L"tinta" / L"inauntru.pdf", "x") &&
        make_junction(temp / L"legatura", temp / L"tinta")) {
        // The target is removed after the junction is made, which leaves a link that leads
        // nowhere.
        REQUIRE(make_folder(temp / L"sters"));
        REQUIRE(make_junction(temp / L"fara tinta", temp / L"sters"));
        REQUIRE(RemoveDirectoryW(long_form(temp / L"sters").c_str()));
    } else {
        wchar_t prepared[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(L"ARVESTO_LINK_FIXTURE", prepared, MAX_PATH);
        // GetEnvironmentVariableW returns 0 when the variable is missing, and the needed size when
        // the buffer is too small; in neither case may the buffer be used.
        REQUIRE(length > 0 &&
                length < MAX_PATH);  // no junction and no prepared link: nothing tested
        folder = Path(prepared);
        note("no junctions here: checked on the prepared symbolic link " + utf8(folder.native()));
    }
    std::vector<DirEntry> entries;
    FsError error;
    REQUIRE(list_directory(folder, entries, error));
    const DirEntry* link = find_entry(entries, L"legatura");
    const DirEntry* target = find_entry(entries, L"tinta");
    REQUIRE(link != nullptr && target != nullptr);
    CHECK_EQ(link->type, EntryType::symlink_to_directory);
    CHECK_EQ(target->type, EntryType::directory);
    // The dangling link is checked only when listed, since a prepared folder may not contain one.
    // It counts as other, because there is no folder behind it.
    if (const DirEntry* dangling = find_entry(entries, L"fara tinta"))
        CHECK_EQ(dangling->type, EntryType::other);
    // Unlike the type in a listing, these tests follow the link, and listing the link by its own
    // path shows what the target holds.
    CHECK(arvesto::platform::is_directory(folder / L"legatura"));
    CHECK(path_exists(folder / L"legatura"));
    std::vector<DirEntry> inside;
    REQUIRE(list_directory(folder / L"legatura", inside, error));
    CHECK_EQ(joined(names_of(inside)), joined({L"inauntru.pdf"}));
}

// Leftovers of an interrupted copy and unpacking go, whatever the letter case of the marker;
// documents named like them and other folders stay.
WIN_TEST(stale_temporaries_are_removed_from_a_listing) {
    const TempFolder temp;
    const std::wstring leftover = temporary_name_for(L"factur\u0103 lunar\u0103 1.pdf").native();
    REQUIRE(write_file(temp / leftover, "partial"));
    const std::wstring other = temporary_name_for(L"D300_raport_lunar.xml").native();
    REQUIRE(write_file(temp / (L".~ARV" + other.substr(5)), "partial"));
    REQUIRE(write_file(temp / L".~arvur\u0103 1.pdf", "a document"));
    REQUIRE(write_file(temp / L"factur\u0103.pdf", "document"));
    REQUIRE(make_folder(temp / L".~arvdosar"));
    REQUIRE(make_folder(temp / temporary_folder_for(L"D112_anexe_2025")));
    REQUIRE(make_folder(temp / temporary_folder_for(L"D112_anexe_2025") / L"anexe"));
    std::vector<DirEntry> entries;
    FsError error;
    REQUIRE(list_directory(temp.path(), entries, error));
    remove_stale_temporaries(temp.path(), entries);
    std::vector<std::wstring> left = system_listing(temp.path());
    std::sort(left.begin(), left.end());
    CHECK_EQ(joined(left), joined({L".~arvdosar", L".~arvur\u0103 1.pdf", L"factur\u0103.pdf"}));
}
