#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace arvesto::platform {

// A downloaded installer, held open from its signature check until it has been started, so
// that the file checked is the file started: on Windows nobody may write, rename or delete
// it meanwhile; on POSIX its folder is the user's alone (prepare_download_folder).
class InstallerFile {
public:
    InstallerFile() = default;
    InstallerFile(const InstallerFile&) = delete;
    InstallerFile& operator=(const InstallerFile&) = delete;
    ~InstallerFile();

    // Opens a regular file (never through a link). False with the reason.
    bool open(const std::filesystem::path& path, std::string& reason);
    void close();

    const std::filesystem::path& path() const { return file_path; }
    // POSIX: the file descriptor; Windows: the HANDLE; -1 when closed.
    std::intptr_t handle() const { return native; }

private:
    std::filesystem::path file_path;
    std::intptr_t native = -1;
};

// Starts the installer with no arguments as a process of its own (Windows: in a new process
// group, through the shell's elevation prompt when it asks for administrator rights; POSIX:
// in a session of its own), not waited for, and then lets go of the file. False with the
// reason when it cannot be started.
bool start_installer(InstallerFile& file, std::string& reason);

}  // namespace arvesto::platform
