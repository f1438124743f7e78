#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace arvesto::platform {

// A downloaded installer, held open from its signature check until it has been started, so
// that the file checked is the file started: on Windows nobody may write, rename or delete
// it meanwhile; on POSIX it is made read-only, checked through the descriptor and started
// from it, and its folder is the user's alone (prepare_download_folder).
class InstallerFile {
public:
    InstallerFile() = default;
    InstallerFile(const InstallerFile&) = delete;
    InstallerFile& operator=(const InstallerFile&) = delete;
    ~InstallerFile();

    // Opens a regular file (never through a link); on POSIX it is made read-only. False with
    // the reason.
    bool open(const std::filesystem::path& path, std::string& reason);
    void close();

    // Hands the held file's bytes from its start to `sink`, block by block. False with the
    // reason.
    bool read_all(const std::function<void(const char* data, std::size_t size)>& sink,
                  std::string& reason) const;

    const std::filesystem::path& path() const { return file_path; }
    // POSIX: the file descriptor; Windows: the HANDLE; -1 when closed.
    std::intptr_t handle() const { return native; }

private:
    std::filesystem::path file_path;
    std::intptr_t native = -1;
};

// The version an installer carries in its resources (Windows: its fixed file version,
// "2.2.0.0"). False with the reason when it carries none. POSIX reads no version resource:
// `version` stays empty and the answer is true.
bool read_installer_version(const InstallerFile& file, std::optional<std::string>& version,
                            std::string& reason);

// Starts the installer with no arguments as a process of its own (Windows: in a new process
// group, through the shell's elevation prompt when it asks for administrator rights; POSIX:
// the held file itself, in a session of its own, refused when its path now names another
// file), not waited for, and then lets go of the file. False with the reason when it cannot
// be started.
bool start_installer(InstallerFile& file, std::string& reason);

}  // namespace arvesto::platform
