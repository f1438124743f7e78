#include "fixture.h"
#include "platform/code_signature.h"
#include "platform/download_folder.h"
#include "platform/installer_file.h"
#include "runner.h"

#include <wincrypt.h>

using arvesto::platform::InstallerFile;
using namespace arvesto::wintest;

namespace {

// The signed files and the test root that scripts/test-windows makes with openssl and
// osslsigncode; empty when the program runs without them.
Path signed_fixtures() {
    wchar_t prepared[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ARVESTO_SIGNED_FIXTURES", prepared, MAX_PATH);
    // When the value does not fit, the call returns the size needed and the buffer is not usable,
    // so a length of MAX_PATH or more counts as no fixtures.
    return length > 0 && length < MAX_PATH ? Path(prepared) : Path();
}

// The test root in the user's root store: Wine takes it without the confirmation Windows asks.
bool trust_test_root(const Path& fixtures) {
    const std::optional<std::string> der = read_file(fixtures / L"root.der");
    if (!der) return false;
    const HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT");
    if (store == nullptr) return false;
    // Replacing an existing entry lets the test run again when the root is already in the store.
    const BOOL added = CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der->data()),
        static_cast<DWORD>(der->size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    return added != FALSE;
}

// Polls for about ten seconds at most: 100 tries, 100 ms apart.
bool wait_for(const Path& file) {
    for (int i = 0; i < 100; ++i) {
        if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(100);
    }
    return false;
}

}  // namespace

// Wine's WinVerifyTrust passes untrusted and expired signers; the chain policy rejects them.
// A valid signature by another publisher under the same trusted root is refused by name.
WIN_TEST(signature_check) {
    const Path fixtures = signed_fixtures();
    REQUIRE(!fixtures.empty());
    REQUIRE(trust_test_root(fixtures));
    arvesto::platform::SignaturePolicy policy;
    policy.signer = "/CN=Arvesto test signer trusted";
    const struct {
        const wchar_t* file;
        const char* reason;  // empty: valid
    } cases[] = {{L"valid.exe", ""},
                 {L"unsigned.exe", "not signed"},
                 {L"changed.exe", "changed after it was signed"},
                 {L"untrusted.exe", "not trusted"},
                 {L"expired.exe", "expired"},
                 {L"other.exe",
                  "signed by another publisher (/CN=Some Other Trusted Publisher), not by "
                  "/CN=Arvesto test signer trusted"}};
    for (const auto& one : cases) {
        InstallerFile installer;
        std::string reason;
        REQUIRE(installer.open(fixtures / one.file, reason));
        const bool valid = arvesto::platform::verify_code_signature(installer, policy, reason);
        const bool expected = *one.reason == '\0';
        if (valid != expected || reason.find(one.reason) == std::string::npos)
            fail(__FILE__, __LINE__, utf8(one.file) + ": " + (valid ? "passed" : reason));
        CHECK_EQ(reason.empty(), expected);
    }
}

// The fixed file version of the version resource, read through the held file; a program
// without one says so.
WIN_TEST(installer_version) {
    const Path fixtures = signed_fixtures();
    REQUIRE(!fixtures.empty());
    InstallerFile installer;
    std::string reason;
    REQUIRE(installer.open(fixtures / L"valid.exe", reason));
    std::optional<std::string> version;
    REQUIRE(arvesto::platform::read_installer_version(installer, version, reason));
    CHECK_EQ(version.value_or("none"), std::string("2.2.0.0"));

    const TempFolder temp;
    const Path bare = temp / L"bare.exe";
    REQUIRE(write_file(bare, "MZ no resources"));
    InstallerFile without;
    REQUIRE(without.open(bare, reason));
    CHECK(!arvesto::platform::read_installer_version(without, version, reason));
    CHECK(reason.find("carries no version") != std::string::npos);
}

// What the SHA-256 of the download reads: every byte from the start, whatever the handle's
// position.
WIN_TEST(installer_read_whole) {
    const TempFolder temp;
    const Path program = temp / L"setup.exe";
    std::string bytes(200000, 'x');
    bytes[199999] = 'y';
    REQUIRE(write_file(program, bytes));
    InstallerFile installer;
    std::string reason;
    REQUIRE(installer.open(program, reason));
    std::string read;
    REQUIRE(installer.read_all([&](const char* data, std::size_t size) { read.append(data, size); },
                               reason));
    CHECK(read == bytes);
}

// While held, nobody may change, rename or delete the file; once started it is let go.
WIN_TEST(installer_held_until_started) {
    const Path fixtures = signed_fixtures();
    REQUIRE(!fixtures.empty());
    // Declared before `installer`, so it is destroyed after it, and the folder is removed last.
    const TempFolder temp;
    const Path program = temp / L"Arvesto_Setup_2.2.0.exe";
    // Works on a copy, as the attempts below to change, delete and rename would otherwise hit the
    // shared fixture. The ".started" marker lands beside the copy too.
    REQUIRE(CopyFileW((fixtures / L"valid.exe").c_str(), program.c_str(), TRUE));
    InstallerFile installer;
    std::string reason;
    REQUIRE(installer.open(program, reason));

    const HANDLE writer = CreateFileW(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(writer == INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    CHECK(!DeleteFileW(program.c_str()));
    CHECK(!MoveFileW(program.c_str(), (temp / L"other.exe").c_str()));
    // Holding the file must not shut out readers, so this open has to succeed where the three
    // attempts above fail.
    const HANDLE reader =
        CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(reader != INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

    REQUIRE(arvesto::platform::start_installer(installer, reason));
    // -1 is the value of INVALID_HANDLE_VALUE: after a successful start the installer no longer
    // holds the file.
    CHECK_EQ(installer.handle(), std::intptr_t(-1));
    REQUIRE(wait_for(Path(program.native() + L".started")));
    // The marker holds the argument count without the program name, so "0" means it was started
    // with no arguments.
    CHECK_EQ(read_file(Path(program.native() + L".started")).value_or(""), std::string("0"));
    // The started program may still be ending; the file is free once it has.
    bool deleted = false;
    // Tries for about five seconds: 50 times, 100 ms apart.
    for (int i = 0; i < 50 && !deleted; ++i) {
        deleted = DeleteFileW(program.c_str()) != FALSE;
        if (!deleted) Sleep(100);
    }
    CHECK(deleted);
    note(
        "the elevation prompt (ERROR_ELEVATION_REQUIRED) cannot be shown: Wine starts every "
        "program without asking for administrator rights");
}

WIN_TEST(start_failure_names_the_file) {
    const TempFolder temp;
    const Path program = temp / L"broken.exe";
    // Opening looks at no program format, so this text file gets through `open` and fails only at
    // the start, where the reason must name it.
    REQUIRE(write_file(program, "MZ not a program"));
    InstallerFile installer;
    std::string reason;
    REQUIRE(installer.open(program, reason));
    CHECK(!arvesto::platform::start_installer(installer, reason));
    CHECK(reason.find("broken.exe") != std::string::npos);
}

WIN_TEST(download_folder_under_temp) {
    // Made before TEMP is changed, because its constructor asks GetTempPathW, which can depend on
    // that variable.
    const TempFolder temp;
    arvesto::platform::NativePath folder;
    arvesto::platform::FsError error;
    {
        // The inner block restores TEMP before the next override saves it.
        const EnvironmentOverride set(L"TEMP", temp.path().wstring());
        REQUIRE(arvesto::platform::prepare_download_folder(folder, error));
        CHECK_EQ(folder, temp / L"Arvesto_Update");
        CHECK(arvesto::platform::is_directory(folder));
        REQUIRE(arvesto::platform::prepare_download_folder(folder, error));  // already there
    }
    {
        const EnvironmentOverride unset(L"TEMP", std::nullopt);
        CHECK(!arvesto::platform::prepare_download_folder(folder, error));
        // With TEMP missing there is no folder to report, so the error carries the variable's name
        // in place of a path.
        CHECK_EQ(error.path, Path(L"TEMP"));
    }
    wchar_t prepared[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ARVESTO_LINK_FIXTURE", prepared, MAX_PATH);
    REQUIRE(length > 0 && length < MAX_PATH);
    // The prepared fixture holds "Arvesto_Update" as a link to another folder.
    const EnvironmentOverride linked(L"TEMP", std::wstring(prepared) + L"\\temp");
    CHECK(!arvesto::platform::prepare_download_folder(folder, error));
}
